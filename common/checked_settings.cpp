// Checked settings keys: whole numbers, switches and decimals, each used as
// written or replaced with one debug line.
#include "common/checked_settings.h"

#include "common/services.h"
#include "platform/plat_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Longest value judged; a longer one is judged by its first characters.
static const uint32_t TextSize = 256;

// A value read from a file never holds a line break, so this text (which the
// reader's trimming of the default leaves whole) stands for a missing key.
static const char* const Missing = "\x1f\n\x1f";

bool setting_text(const SettingKey& k, char* out, uint32_t size) {
  plat_ini_get_string(k.section, k.key, Missing, out, size, k.file);
  if (strcmp(out, Missing) != 0) return out[0] != '\0' || !k.empty_is_unset;
  out[0] = '\0';
  return false;
}

void report_setting(const SettingKey& k, const char* text, const char* problem, const char* used) {
  debug_printf("%s: [%s] %s=%s %s, %s used instead\n", k.file, k.section, k.key, text, problem, used);
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static const char* skip_blanks(const char* p) {
  while (is_blank(*p)) p++;
  return p;
}

// True when text starts (after blanks and a sign) with a decimal digit, or a
// point and a digit: the text is a number, perhaps followed by something else.
static bool starts_with_number(const char* text) {
  const char* p = skip_blanks(text);
  if (*p == '+' || *p == '-') p++;
  if (*p == '.') p++;
  return is_digit(*p);
}

// The whole-number reading of stored files: blanks, an optional sign, decimal
// digits up to the first other character. The value saturates far beyond the
// 32-bit range instead of wrapping. *end: the first character after the digits.
static int64_t leading_whole_number(const char* text, const char** end) {
  const char* p = skip_blanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const int64_t Limit = int64_t(1) << 40;
  int64_t n = 0;
  while (is_digit(*p)) {
    if (n < Limit) n = n * 10 + (*p - '0');
    p++;
  }
  *end = p;
  return negative ? -n : n;
}

int32_t read_whole_number_setting(const SettingKey& k, const WholeNumberRule& rule) {
  char text[TextSize];
  if (!setting_text(k, text, sizeof text)) return rule.def;
  char def_number[16];
  snprintf(def_number, sizeof def_number, "%i", int(rule.def));
  const char* def_name = rule.def_name ? rule.def_name : def_number;
  if (!starts_with_number(text)) {
    report_setting(k, text, "is not a number", def_name);
    return rule.def;
  }
  const char* end = nullptr;
  const int64_t v = leading_whole_number(text, &end);
  if (*skip_blanks(end) != '\0') {
    report_setting(k, text, "is not a whole number", def_name);
    return rule.def;
  }
  if (v < rule.lo || v > rule.hi) {
    char problem[64], end_number[16];
    snprintf(problem, sizeof problem, "is out of range (%i ... %i)", int(rule.lo), int(rule.hi));
    const int32_t nearest = v > rule.hi ? rule.hi : rule.lo;
    snprintf(end_number, sizeof end_number, "%i", int(nearest));
    report_setting(k, text, problem, rule.out_of_range_gives_def ? def_name : end_number);
    return rule.out_of_range_gives_def ? rule.def : nearest;
  }
  return int32_t(v);
}

bool read_switch_setting(const SettingKey& k) {
  const WholeNumberRule rule = {0, INT32_MIN, INT32_MAX, false, nullptr};
  return read_whole_number_setting(k, rule) != 0;
}

// The decimal forms a settings file holds: blanks, sign, digits with an
// optional point, an optional exponent. Returns the end of the number, or
// null when text does not start with one.
static const char* decimal_end(const char* text) {
  const char* p = skip_blanks(text);
  if (*p == '+' || *p == '-') p++;
  bool digits = false;
  while (is_digit(*p)) p++, digits = true;
  if (*p == '.') {
    p++;
    while (is_digit(*p)) p++, digits = true;
  }
  if (!digits) return nullptr;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') q++;
    if (is_digit(*q)) {
      while (is_digit(*q)) q++;
      p = q;
    }
  }
  return p;
}

static double decimal_value(const char* text) {
  const char* end = decimal_end(text);
  if (!end) return 0.0;
  return strtod(std::string(text, end).c_str(), nullptr);
}

double read_decimal_setting(const SettingKey& k, const char* def_text, double lo, double hi, const char* unit) {
  char text[TextSize];
  if (!setting_text(k, text, sizeof text)) return decimal_value(def_text);
  const char* end = decimal_end(text);
  char used[64];
  if (!end || *skip_blanks(end) != '\0') {
    snprintf(used, sizeof used, "%s%s", def_text, unit);
    report_setting(k, text, "is not a number", used);
    return decimal_value(def_text);
  }
  double v = decimal_value(text);
  if (!(v >= lo && v <= hi)) {
    const double nearest = v > hi ? hi : lo;
    char problem[96];
    snprintf(problem, sizeof problem, "is out of range (%g ... %g%s)", lo, hi, unit);
    snprintf(used, sizeof used, "%g%s", nearest, unit);
    report_setting(k, text, problem, used);
    v = nearest;
  }
  return v;
}
