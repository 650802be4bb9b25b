// Field checks of one drive record.
#include "tools/driverec/record.h"

namespace {

// Signed decimal integer, or with decimals digits after a point.
bool number(const char* p, size_t n, int decimals) {
  size_t i = 0;
  if (i < n && p[i] == '-') i++;
  size_t digits = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') i++, digits++;
  if (digits == 0) return false;
  if (decimals == 0) return i == n;
  if (i >= n || p[i] != '.') return false;
  i++;
  size_t fraction = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') i++, fraction++;
  return i == n && fraction == size_t(decimals);
}

const char* const FieldNames[9] = {"time", "Xpos", "Ypos", "speed", "steering", "section", "marker", "engine speed", "gear"};
const int Decimals[9] = {0, 2, 2, 1, 1, 0, 0, 0, 0};

}  // namespace

bool check_record(const char* data, size_t size, std::string* reason) {
  if (size == 0 || data[size - 1] != '\n') {
    *reason = "does not end in a line feed";
    return false;
  }
  size_t end = size - 1;
  size_t start = 0;
  int field = 0;
  for (size_t i = 0; i <= end; i++) {
    if (i < end && data[i] == '\n') {
      *reason = "holds a line feed before its end";
      return false;
    }
    if (i < end && data[i] != '\t') continue;
    if (field >= 9) {
      *reason = "has more than nine fields";
      return false;
    }
    if (!number(data + start, i - start, Decimals[field])) {
      *reason = std::string("field ") + std::to_string(field + 1) + " (" + FieldNames[field] + ") is \"" +
                std::string(data + start, i - start) + "\"";
      return false;
    }
    field++;
    start = i + 1;
  }
  if (field != 9) {
    *reason = "has " + std::to_string(field) + " fields, not nine";
    return false;
  }
  return true;
}
