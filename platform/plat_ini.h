// Private-profile INI reading with the semantics settings files written on
// Windows rely on: section and key names compared without regard to case,
// blanks around names and values trimmed, ';' comment lines, the first
// matching section and key win, a missing file, section or key gives the default.
#pragma once
#include <cstdint>

// Integer value: optional blanks, optional sign, decimal digits up to the first
// other character ("12abc" = 12, "abc" = 0, "-3" = -3). A missing or empty
// value gives def.
int plat_ini_get_int(const char* section, const char* key, int def, const char* file);

// Text value (one pair of surrounding matching quotes removed) copied into out,
// cut to size - 1 characters and zero-terminated; def ("" when null) when the
// key is missing. Returns the number of characters copied.
uint32_t plat_ini_get_string(const char* section, const char* key, const char* def,
                             char* out, uint32_t size, const char* file);
