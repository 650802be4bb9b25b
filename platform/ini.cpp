// Private-profile INI reading. The file is read afresh on every call, as the
// Windows functions do, so an experimenter's edit between drives is seen.
#include "platform/plat_ini.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

static std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) b--;
  return s.substr(a, b - a);
}

// Finds the value of key in section; false when the file, section or key is missing.
static bool find_value(const char* section, const char* key, const char* file, std::string* value) {
  if (!section || !key || !file) return false;
  FILE* f = plat_fopen(file, "rb");
  if (!f) return false;
  std::string want_section = trimmed(section), want_key = trimmed(key);
  bool in_section = false, seen_section = false, found = false;
  std::string line;
  int c;
  do {
    line.clear();
    while ((c = fgetc(f)) != EOF && c != '\n') line.push_back(char(c));
    std::string t = trimmed(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      // Only the first section of a name counts.
      if (in_section) break;
      size_t close = t.find(']');
      std::string name = trimmed(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      in_section = !seen_section && strcasecmp(name.c_str(), want_section.c_str()) == 0;
      if (in_section) seen_section = true;
      continue;
    }
    if (!in_section) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(trimmed(t.substr(0, eq)).c_str(), want_key.c_str()) == 0) {
      *value = trimmed(t.substr(eq + 1));
      found = true;
      break;
    }
  } while (c != EOF);
  fclose(f);
  return found;
}

// The value as the text reader returns it: one pair of surrounding matching
// quotes removed. False when the file, section or key is missing.
static bool read_value(const char* section, const char* key, const char* file, std::string* value) {
  if (!find_value(section, key, file, value)) return false;
  std::string& v = *value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  return true;
}

// The integer reader goes through the text reader, as the platform's own
// functions do, so Value="100" reads 100.
int plat_ini_get_int(const char* section, const char* key, int def, const char* file) {
  std::string v;
  if (!read_value(section, key, file, &v) || v.empty()) return def;
  const char* p = v.c_str();
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate modulo 2^32 as the platform's conversion does.
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10u + uint32_t(*p++ - '0');
  if (negative) n = 0u - n;
  return int(n);
}

uint32_t plat_ini_get_string(const char* section, const char* key, const char* def,
                             char* out, uint32_t size, const char* file) {
  if (!out || size == 0) return 0;
  std::string v;
  if (!read_value(section, key, file, &v)) v = trimmed(def ? def : "");
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  memcpy(out, v.data(), n);
  out[n] = 0;
  return uint32_t(n);
}
