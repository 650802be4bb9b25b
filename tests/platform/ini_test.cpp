/*
 * Tests reading integers and strings from an INI file: section and key names match in any case,
 * both CRLF and LF line endings are read, lines starting with ';' are ignored, values are trimmed
 * and unquoted, strings are cut to fit the caller's buffer, and a missing file, section or key
 * gives the default. The first three tests write IniText into a fresh TempDir.
 */
#include "platform/plat_ini.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// "[ display ]" still matches "Display" with its spaces, and the later "[SIGNS]" block is never
// read because the first matching section wins.
const char* IniText =
    "; settings for one drive\r\n"
    "[Signs]\r\n"
    "FuehrAuto = 1\r\n"
    "  AutoDist=  12.5  \r\n"
    ";ViewDist=99\r\n"
    "Neg=-7\r\n"
    "Plus=+3\r\n"
    "Mixed=12abc\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "Quoted=\"a b\"\r\n"
    "Long=0123456789012345678901234567890123456789\r\n"
    "\r\n"
    "[ display ]\r\n"
    "Camera=7\r\n"
    "[SIGNS]\r\n"
    "Second=1\r\n"
    "[Other]\n"
    "Unix=5\n";

struct IntCase {
  const char* section;
  const char* key;
  int def;
  int expected;
};

// An integer is read as an optional sign followed by digits up to the first non-digit, so "12abc"
// gives 12. A word gives 0, but an empty value gives the default.
TEST(Ini, IntegersFollowThePrivateProfileRules) {
  TempDir dir;
  std::string file = dir.write("Config.ini", IniText);
  const IntCase cases[] = {
      {"Signs", "FuehrAuto", 0, 1},     {"signs", "fuehrauto", 0, 1},  // names in other case
      {"Signs", "Neg", 0, -7},          {"Signs", "Plus", 0, 3},
      {"Signs", "Mixed", 0, 12},        {"Signs", "Word", 9, 0},        // non-numeric gives 0
      {"Signs", "Empty", 9, 9},         {"Signs", "ViewDist", 4, 4},    // comment line is not a key
      {"Signs", "Missing", 42, 42},     {"Nowhere", "Camera", -1, -1},
      {"Display", "Camera", 0, 7},      {"Signs", "Second", 5, 5},      // only the first section counts
      {"Other", "Unix", 0, 5},
  };
  for (const IntCase& c : cases)
    EXPECT_EQ(plat_ini_get_int(c.section, c.key, c.def, file.c_str()), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(plat_ini_get_int("Signs", "FuehrAuto", 33, dir.file("none.ini").c_str()), 33);
}

// The return value is the number of characters copied, without the terminator. A buffer of 11
// holds 10 characters plus the terminating zero.
TEST(Ini, StringsAreTrimmedUnquotedAndCutToTheBuffer) {
  TempDir dir;
  std::string file = dir.write("Config.ini", IniText);
  char buf[80];
  EXPECT_EQ(plat_ini_get_string("Signs", "AutoDist", "0.0", buf, sizeof buf, file.c_str()), 4u);
  EXPECT_STREQ(buf, "12.5");
  plat_ini_get_string("Signs", "Quoted", "", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "a b");
  plat_ini_get_string("Signs", "Empty", "dflt", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "");
  plat_ini_get_string("Signs", "Missing", "dflt", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "dflt");
  plat_ini_get_string("Signs", "Missing", "x", buf, sizeof buf, dir.file("none.ini").c_str());
  EXPECT_STREQ(buf, "x");

  char small[11];
  memset(small, 'Z', sizeof small);
  EXPECT_EQ(plat_ini_get_string("Signs", "Long", "", small, sizeof small, file.c_str()), 10u);
  EXPECT_STREQ(small, "0123456789");
}

// An integer in quotes reads as the number its text holds, as the text reader
// strips the quotes: Value="100" is 100, not 0.
TEST(Ini, QuotedIntegersReadAsTheirText) {
  TempDir dir;
  std::string file = dir.write("Config.ini",
                               "[MaxSpeed]\r\n"
                               "Value=\"100\"\r\n"
                               "Single='-7'\r\n"
                               "Spaced = \"  42\" \r\n"
                               "EmptyQuotes=\"\"\r\n"
                               "Open=\"100\r\n"
                               "Mismatched=\"100'\r\n"
                               "Inner=1\"2\"\r\n");
  // Only a matching pair of quotes is stripped before parsing. An open or mismatched quote stays
  // in the text, which then reads as 0, and "1\"2\"" reads as 1 because parsing stops at the first
  // quote.
  const IntCase cases[] = {
      {"MaxSpeed", "Value", 0, 100},      {"MaxSpeed", "Single", 0, -7},
      {"MaxSpeed", "Spaced", 0, 42},      {"MaxSpeed", "EmptyQuotes", 9, 9},  // empty text: the default
      {"MaxSpeed", "Open", 5, 0},         {"MaxSpeed", "Mismatched", 5, 0},   // quotes kept: not a number
      {"MaxSpeed", "Inner", 0, 1},
  };
  char text[80];
  for (const IntCase& c : cases) {
    EXPECT_EQ(plat_ini_get_int(c.section, c.key, c.def, file.c_str()), c.expected) << c.key;
    // The text reader sees the same value.
    plat_ini_get_string(c.section, c.key, "", text, sizeof text, file.c_str());
    // Cases that give the default or 0 are skipped, since atoi would also return 0 for empty or
    // quoted text.
    if (c.expected != c.def && c.expected != 0) {
      EXPECT_EQ(atoi(text), c.expected) << c.key;
    }
  }
}

// The file is found through a path that uses backslashes and a different case for both the folder
// and the file name.
TEST(Ini, BackslashPathWithOtherCaseFindsTheFile) {
  TempDir dir;
  dir.write("Data/Config.ini", IniText);
  std::string path = dir.path.string() + "\\DATA\\config.INI";
  EXPECT_EQ(plat_ini_get_int("Display", "Camera", 0, path.c_str()), 7);
}

}  // namespace
