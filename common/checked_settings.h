// Settings keys read as written: each reader takes one key of a
// private-profile settings file and uses its value when it is plainly a value
// of the key's kind within the key's range. Anything else is replaced, with
// one debug line naming the key, what is wrong and what is used:
//   "Config.ini: [MaxSpeed] Value=2.5e3 is not a whole number, 0 used instead"
// A missing key gives its default without a line; a key written with an empty
// value is a mistake and gets the line, unless the key says an empty value is
// one not set. Blanks around a value (and one pair of surrounding quotes) are
// not part of it.
#pragma once
#include <cstdint>

struct SettingKey {
  const char* file;  // the settings file, as it is opened and named in the line ("Config.ini")
  const char* section;
  const char* key;
  // An empty value counts as a missing key (a section listing its optional
  // keys empty, for the experimenter to fill in).
  bool empty_is_unset = false;
};

// The key's text, cut to size - 1 characters; false (and "") when the key is
// missing (or empty, for an empty_is_unset key).
bool setting_text(const SettingKey& k, char* out, uint32_t size);

// The line for a key that is not used as written, for checks of a caller's own:
// "FILE: [Section] Key=TEXT PROBLEM, USED used instead".
void report_setting(const SettingKey& k, const char* text, const char* problem, const char* used);

// A whole-number key: an optional sign and decimal digits, nothing else.
// Its value is judged in full (no wrap at 2^32), so 4294967356 is beyond any
// range rather than 60. Empty text, text that is no number and a number with
// anything after its digits ("12abc", "2.5e3", "0x10") give def; a number
// outside lo ... hi gives the nearest end, or def when out_of_range_gives_def.
struct WholeNumberRule {
  int32_t def;
  int32_t lo, hi;
  bool out_of_range_gives_def;
  const char* def_name;  // how the line names def ("the combined pedal"); null: the number
};
int32_t read_whole_number_setting(const SettingKey& k, const WholeNumberRule& rule);

// A switch: 0 is off, any other whole number on (stored files say 1 or 2).
// Off when missing. Anything that is not a whole number is off, with a line;
// a number beyond the 32-bit range is on, with a line.
bool read_switch_setting(const SettingKey& k);

// A decimal key: an optional sign, digits with an optional decimal point and
// an optional exponent ("12", "-0.5", ".5", "1e2"), nothing else. Empty text,
// text that is no number ("nan", "0x10", "3.5m") give def_text read as a
// number; a number outside lo ... hi (also one beyond the double range) the
// nearest end. unit ("", " m") follows the numbers in the line.
double read_decimal_setting(const SettingKey& k, const char* def_text, double lo, double hi, const char* unit);
