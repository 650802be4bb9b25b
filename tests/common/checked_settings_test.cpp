// The checked settings readers on what a settings file may hold as a value
// in use: blanks, quotes, signs, the ends of a range, a missing key.
#include "common/checked_settings.h"
#include "platform/plat_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads [S] K of a fresh settings file holding body, with the debug output
// caught; returns that output.
template <typename Read>
std::string read_with_lines(const std::string& body, Read read) {
  TempDir dir;
  const std::string file = dir.write("s.ini", "[S]\r\n" + body);
  const std::string log = dir.file("debug.txt");
  plat_set_env("DRIVETEST_DEBUG_LOG", log.c_str());
  read(SettingKey{file.c_str(), "S", "K"});
  plat_set_env("DRIVETEST_DEBUG_LOG", nullptr);
  return read_file_bytes(log);
}

}  // namespace

TEST(CheckedSettings, ValuesAsWrittenAreUsedWithoutALine) {
  const struct {
    const char* body;
    int32_t whole;
    bool on;
    double decimal;
  } cases[] = {
      {"", 5, false, 2.5},  // no key: the defaults
      {"K=7\r\n", 7, true, 7},
      {"K =  -3 \t\r\n", -3, true, -3},
      {"K=+10\r\n", 10, true, 10},
      {"K=\"9\"\r\n", 9, true, 9},  // one pair of quotes is not part of the value
      {"K=-10\r\n", -10, true, -10},
      {"K=0\r\n", 0, false, 0},
      {"K=2\r\n", 2, true, 2},
      {"k=0007\r\n", 7, true, 7},  // key names in any case
  };
  const WholeNumberRule rule = {5, -10, 10, false, nullptr};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    int32_t whole = 0;
    bool on = true;
    double decimal = 0;
    EXPECT_EQ(read_with_lines(c.body, [&](const SettingKey& k) { whole = read_whole_number_setting(k, rule); }), "");
    EXPECT_EQ(read_with_lines(c.body, [&](const SettingKey& k) { on = read_switch_setting(k); }), "");
    EXPECT_EQ(read_with_lines(c.body, [&](const SettingKey& k) { decimal = read_decimal_setting(k, "2.5", -10, 10, ""); }),
              "");
    EXPECT_EQ(whole, c.whole);
    EXPECT_EQ(on, c.on);
    EXPECT_DOUBLE_EQ(decimal, c.decimal);
  }
  double decimal = 0;
  EXPECT_EQ(read_with_lines("K=.5e1\r\n", [&](const SettingKey& k) { decimal = read_decimal_setting(k, "1", 0, 9, ""); }),
            "");
  EXPECT_DOUBLE_EQ(decimal, 5.0);
}

TEST(CheckedSettings, TheLineNamesTheFileKeyValueAndWhatIsUsed) {
  int32_t v = 0;
  const std::string line = read_with_lines("K=1e3\r\n", [&](const SettingKey& k) {
    v = read_whole_number_setting(k, {-1, 0, 7, true, "the combined pedal"});
  });
  EXPECT_NE(line.find(": [S] K=1e3 is not a whole number, the combined pedal used instead\n"), std::string::npos)
      << line;
  EXPECT_EQ(v, -1);
}
