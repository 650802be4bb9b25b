// Field checks of one drive record, and untrusted bytes made fit for a message.
#include "tools/driverec/record.h"

#include <cstdio>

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

// Not a number or an infinity as printf writes it: "[-]inf", "[-]nan", or
// "[-]nan(chars)" with letters, digits and underscores inside the brackets.
bool not_finite(const char* p, size_t n) {
  size_t i = 0;
  if (i < n && p[i] == '-') i++;
  if (n - i == 3 && (memcmp(p + i, "inf", 3) == 0 || memcmp(p + i, "nan", 3) == 0)) return true;
  if (n - i < 5 || memcmp(p + i, "nan(", 4) != 0 || p[n - 1] != ')') return false;
  for (size_t k = i + 4; k < n - 1; k++) {
    char c = p[k];
    bool word = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!word) return false;
  }
  return true;
}

const char* const FieldNames[9] = {"time", "Xpos", "Ypos", "speed", "steering", "section", "marker", "engine speed", "gear"};
const int Decimals[9] = {0, 2, 2, 1, 1, 0, 0, 0, 0};

// Bytes of a field or record shown in a message before it is cut.
const size_t ShownBytes = 32;

}  // namespace

std::string quoted_prefix(const char* data, size_t size) {
  std::string text = "\"";
  size_t shown = size < ShownBytes ? size : ShownBytes;
  for (size_t i = 0; i < shown; i++) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      text += char(c);
    } else {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\x%02x", c);
      text += escaped;
    }
  }
  if (shown < size) return text + "...\" (" + std::to_string(size) + " bytes)";
  return text + "\"";
}

RecordCheck check_record(const char* data, size_t size, std::string* reason) {
  if (size == 0 || data[size - 1] != '\n') {
    *reason = "does not end in a line feed";
    return RECORD_MALFORMED;
  }
  size_t end = size - 1;
  size_t start = 0;
  int field = 0;
  bool finite = true;
  for (size_t i = 0; i <= end; i++) {
    if (i < end && data[i] == '\n') {
      *reason = "holds a line feed before its end";
      return RECORD_MALFORMED;
    }
    if (i < end && data[i] != '\t') continue;
    if (field >= 9) {
      *reason = "has more than nine fields";
      return RECORD_MALFORMED;
    }
    if (!number(data + start, i - start, Decimals[field])) {
      if (!not_finite(data + start, i - start)) {
        *reason = std::string("field ") + std::to_string(field + 1) + " (" + FieldNames[field] + ") is " +
                  quoted_prefix(data + start, i - start);
        return RECORD_MALFORMED;
      }
      finite = false;
    }
    field++;
    start = i + 1;
  }
  if (field != 9) {
    *reason = "has " + std::to_string(field) + " fields, not nine";
    return RECORD_MALFORMED;
  }
  return finite ? RECORD_OK : RECORD_NOT_FINITE;
}
