// The built program driving the sample world headless with damaged settings:
// each damaged key gets its line, and every value of the drive log stays a
// finite number.
#include "support/temp_dir.h"
#include "support/worldgen_world.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each case copies the sample world, swaps one Config.ini value for a damaged one, drives 250
// fixed 20 ms frames headless and then checks two things: the program's combined stdout and stderr
// holds the case's line, and every field of every drive log row parses as a finite number.
TEST(SettingsDrive, DamagedSettingsGetTheirLineAndTheLogStaysFinite) {
  ASSERT_FALSE(sample_world().empty());
  const struct {
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"AutoDist=20.0", "AutoDist=1e23",
       "Config.ini: [Signs] AutoDist=1e23 is out of range (0 ... 1000 m), 1000 m used instead\n"},
      {"Ratio=1.0", "Ratio=nan", "Config.ini: [Lenkung] Ratio=nan is not a number, 1.0 used instead\n"},
      {"Progr=1.0", "Progr=-40", "Config.ini: [Lenkung] Progr=-40 is out of range (0.1 ... 10), 0.1 used instead\n"},
      {"Ratio=1.0", "Ratio=1e999", "Config.ini: [Lenkung] Ratio=1e999 is out of range (0 ... 10), 10 used instead\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    TempDir dir;
    const std::string path = dir.file("w");
    // A fresh copy per case keeps each damage to one key, so the drive log found below is the only
    // one in the directory.
    std::filesystem::copy(sample_world(), path, std::filesystem::copy_options::recursive);
    std::string config = read_file_bytes(path + "/Config.ini");
    // Only the first occurrence is replaced; if the sample world no longer contains the text, the
    // assertion below names the missing key.
    const size_t at = config.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    config.replace(at, std::string(c.from).size(), c.to);
    // Every drive with the lead car: its gap column is checked too.
    const size_t lead = config.find("FuehrAuto=0");
    ASSERT_NE(lead, std::string::npos);
    // 11 is the length of "FuehrAuto=0", so only its digit changes to 1.
    config.replace(lead, 11, "FuehrAuto=1");
    dir.write("w/Config.ini", config);
    // Full accelerator, the wheel half left, then full brake.
    dir.write("w/s.txt", "frame 1 axis y 0\nframe 1 axis x 16384\nframe 150 axis y 65535\n");
    // The program runs inside the copied world, so the relative s.txt is found there and the drive
    // log and out.txt are written there.
    const std::string command = "cd '" + path + "' && " + DT_BIN_DIR +
                                "/drivetest --headless --fixed-frame-ms 20 --script s.txt --frames 250 >out.txt 2>&1";
    const int raw = std::system(command.c_str());
    const std::string out = read_file_bytes(path + "/out.txt");
    // WIFEXITED rules out a death by signal before the exit code is read; the output is attached
    // so a failing drive shows its messages.
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;

    std::string log;
    // Drive logs are the files named as six digits, underscore and six digits; if none matches,
    // log stays empty and the count check below fails with 0.
    for (const auto& e : std::filesystem::directory_iterator(path))
      if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{6}_\d{6}\.txt)")))
        log = read_file_bytes(e.path().string());
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // header
    int count = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string field;
      while (std::getline(fields, field, '\t')) {
        char* end = nullptr;
        // strtod must consume at least one character, so an empty or text field fails; "nan" or
        // "inf" are consumed but fail isfinite.
        const double v = std::strtod(field.c_str(), &end);
        ASSERT_TRUE(end != field.c_str() && std::isfinite(v)) << "line " << count + 1 << ": " << line;
      }
      count++;
    }
    // --frames 250 gives one data row per frame after the header.
    EXPECT_EQ(count, 250);
  }
}

}  // namespace
