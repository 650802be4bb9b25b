/*
 * Checks how the driving program reads its settings: Config.ini keys, the section starts in
 * Strecken.ini, and the speed and lane profile text files. Each test works in a fresh working
 * directory and calls the readers read_session_settings, read_run_settings, read_wheel_settings
 * and read_logging_settings, then inspects the globals they fill. The tests check the presets used
 * when files are missing, the unit conversions (metres to dm by ×10, km/h to m/s by ×0.2777778)
 * and how a bad value is replaced. A replaced value writes exactly one debug line, and that line
 * goes to the file named by DRIVETEST_DEBUG_LOG. WorkDir releases the profile tables at the end of
 * each test, so no test sees the previous test's profiles.
 */
#include "app/config.h"
#include "input/controllers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A fresh working directory for one test; the previous one comes back after.
struct WorkDir : TempWorkDir {
  // The destructor releases the tables that read_run_settings allocated, so the next test starts
  // with SpeedProfile and LaneProfile empty, as DefaultsWithoutFiles expects.
  ~WorkDir() { release_profiles(); }
  void write(const std::string& name, const std::string& text) { dir.write(name, text); }
};

// Profile positions that are negative count back from this length: -100 m in SpeedLines becomes
// 20000 - 1000 = 19000 dm.
const float TrackLength = 20000.0f;  // dm: a 2 km track

}  // namespace

TEST(Settings, DefaultsWithoutFiles) {
  WorkDir wd;
  // With no Config.ini in the fresh folder every global takes its preset; the lead car's target
  // speed is the 60 km/h preset, 60 × 0.2777778 ≈ 16.67 m/s.
  read_session_settings();
  read_run_settings(TrackLength);
  EXPECT_FALSE(LeadCarOn);
  EXPECT_EQ(AutoDist, 0.0f);
  EXPECT_EQ(MaxSpeed, 0.0f);  // no speed limit
  EXPECT_EQ(SteerRatio, 1.0f);
  EXPECT_EQ(SteerProgression, 1.0f);
  EXPECT_EQ(WarnDistance, 10.0f);
  EXPECT_EQ(WarnVolume, 1.0f);
  EXPECT_EQ(SignViewDist, 1000.0f);
  EXPECT_FALSE(AutoFollow);
  EXPECT_FALSE(ShowSpeedometer);
  EXPECT_EQ(CameraMode, 0);
  // With no Strecken.ini all ten section starts are 0, which makes section_number_at walk through
  // to section 10, as the end of LookupFollowsTheStartsInOrder shows.
  for (int i = 1; i <= 10; i++) EXPECT_EQ(SectionStart[i], 0.0f);
  EXPECT_EQ(SpeedProfile.count, 0);
  EXPECT_EQ(SpeedProfile.entries, nullptr);
  EXPECT_EQ(LaneProfile.count, 0);
  EXPECT_FLOAT_EQ(LeadTargetSpeed, 16.666667f);
  EXPECT_EQ(LeadTargetLateral, 0.0f);
  int x = 0, y = 0;
  read_resolution_settings(&x, &y);
  EXPECT_EQ(x, 800);
  EXPECT_EQ(y, 600);
  LoggingSettings log;
  read_logging_settings(&log);
  // Port 0 is the "no network stream" value that the out-of-range lines below fall back to.
  EXPECT_EQ(log.port, 0);
  EXPECT_STREQ(log.ip, "127.0.0.1");
  EXPECT_EQ(log.nagling, 0);
}

TEST(Settings, EveryKeyIsReadAndConverted) {
  WorkDir wd;
  // This file uses CR LF line ends and later tables use bare LF, so both kinds of line end are
  // exercised.
  wd.write("Config.ini",
           "[Resolution]\r\nXres=1280\r\nYres=1024\r\n"
           "[Signs]\r\nFuehrAuto=2\r\nAutoDist=12.5\r\nViewDist=250\r\nAutoFuehr=1\r\n"
           "[MaxSpeed]\r\nValue=100\r\n"
           "[Lenkung]\r\nRatio=0.5\r\nProgr=2.25\r\n"
           "[WarnSound]\r\nMaxValueX=1.75\r\nVolume=0.8\r\n"
           "[Display]\r\nTacho=1\r\nCamera=1\r\n"
           "[Logging]\r\nPort=5001\r\nIP=192.168.10.20\r\nNagling=1\r\n");
  read_session_settings();
  read_run_settings(TrackLength);
  // FuehrAuto=2 turns the lead car on: a switch key is on for any non-zero number.
  EXPECT_TRUE(LeadCarOn);
  // Distances in the file are metres and are held in dm: AutoDist 12.5 m gives 125, ViewDist 250 m
  // gives 2500, and MaxValueX 1.75 m gives 17.5.
  EXPECT_FLOAT_EQ(AutoDist, 125.0f);
  EXPECT_FLOAT_EQ(SignViewDist, 2500.0f);
  EXPECT_TRUE(AutoFollow);
  // An exact comparison: the speed must equal the single-precision product 100 × 0.2777778, the
  // same factor the tests below use.
  EXPECT_EQ(MaxSpeed, 100 * 0.2777778f);  // single precision km/h -> m/s
  EXPECT_FLOAT_EQ(SteerRatio, 0.5f);
  EXPECT_FLOAT_EQ(SteerProgression, 2.25f);
  EXPECT_FLOAT_EQ(WarnDistance, 17.5f);
  EXPECT_FLOAT_EQ(WarnVolume, 0.8f);
  EXPECT_TRUE(ShowSpeedometer);
  EXPECT_EQ(CameraMode, 1);
  int x = 0, y = 0;
  read_resolution_settings(&x, &y);
  EXPECT_EQ(x, 1280);
  EXPECT_EQ(y, 1024);
  LoggingSettings log;
  read_logging_settings(&log);
  EXPECT_EQ(log.port, 5001);
  EXPECT_STREQ(log.ip, "192.168.10.20");
  EXPECT_EQ(log.nagling, 1);
}

// Runs read with Config.ini holding ini, in a fresh working folder; the
// debug lines it printed.
template <typename Read>
std::string settings_lines(const char* ini, Read read) {
  WorkDir wd;
  wd.write("Config.ini", ini);
  const std::string log = wd.dir.file("debug.txt");
  // The variable sends the readers' debug lines to a file inside the temporary folder; it is unset
  // before the file is read back, so later reads in the process write nowhere.
  setenv("DRIVETEST_DEBUG_LOG", log.c_str(), 1);
  read();
  unsetenv("DRIVETEST_DEBUG_LOG");
  return read_file_bytes(log);
}

// Every settings file of the table gives the value in use and exactly the
// debug line for the key it damages: the key, its value and what is used instead.
TEST(Settings, ValuesOutOfRangeOrNotNumbersAreReplacedWithOneLine) {
  // Each row gives a Config.ini, the one debug line it must produce, and the values in use
  // afterwards; max_speed_kmh is given in km/h and converted at the check.
  const struct {
    const char* ini;
    const char* line;  // "" for none
    int camera;
    float auto_dist, steer_ratio, steer_progression, max_speed_kmh;
    int port;
    const char* ip;
  } cases[] = {
      {"[Display]\nCamera=1\n", "", 1, 0.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Display]\nCamera=7\n", "[Display] Camera=7 is out of range (0 ... 2), 2 used instead", 2, 0.0f, 1.0f, 1.0f, 0,
       0, "127.0.0.1"},
      {"[Display]\nCamera=-1\n", "[Display] Camera=-1 is out of range (0 ... 2), 0 used instead", 0, 0.0f, 1.0f, 1.0f,
       0, 0, "127.0.0.1"},
      {"[Signs]\nAutoDist=abc\n", "[Signs] AutoDist=abc is not a number, 0.0 m used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
      {"[Signs]\nAutoDist=3.5m\n", "[Signs] AutoDist=3.5m is not a number, 0.0 m used instead", 0, 0.0f, 1.0f, 1.0f,
       0, 0, "127.0.0.1"},
      {"[Signs]\nAutoDist= -2\n", "[Signs] AutoDist=-2 is out of range (0 ... 1000 m), 0 m used instead", 0, 0.0f, 1.0f,
       1.0f, 0, 0, "127.0.0.1"},
      {"[Signs]\nAutoDist=1e2\n", "", 0, 1000.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Signs]\nAutoDist=1e23\n", "[Signs] AutoDist=1e23 is out of range (0 ... 1000 m), 1000 m used instead", 0,
       10000.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Signs]\nAutoDist=1e38\n", "[Signs] AutoDist=1e38 is out of range (0 ... 1000 m), 1000 m used instead", 0,
       10000.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Lenkung]\nRatio=nan\n", "[Lenkung] Ratio=nan is not a number, 1.0 used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
      {"[Lenkung]\nRatio=0x10\n", "[Lenkung] Ratio=0x10 is not a number, 1.0 used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
      {"[Lenkung]\nRatio=1e999\n", "[Lenkung] Ratio=1e999 is out of range (0 ... 10), 10 used instead", 0, 0.0f, 10.0f,
       1.0f, 0, 0, "127.0.0.1"},
      {"[Lenkung]\nRatio=\n", "[Lenkung] Ratio= is not a number, 1.0 used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
      {"[Lenkung]\nProgr=-3\n", "[Lenkung] Progr=-3 is out of range (0.1 ... 10), 0.1 used instead", 0, 0.0f, 1.0f,
       0.1f, 0, 0, "127.0.0.1"},
      {"[MaxSpeed]\nValue=-50\n", "[MaxSpeed] Value=-50 is out of range (0 ... 1000), 0 used instead", 0, 0.0f, 1.0f,
       1.0f, 0, 0, "127.0.0.1"},
      {"[MaxSpeed]\nValue=fast\n", "[MaxSpeed] Value=fast is not a number, 0 used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
      {"[Logging]\nPort=70000\n", "[Logging] Port=70000 is out of range (0 ... 65535), 0 (no network stream) used instead",
       0, 0.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Logging]\nPort=-1\n", "[Logging] Port=-1 is out of range (0 ... 65535), 0 (no network stream) used instead", 0,
       0.0f, 1.0f, 1.0f, 0, 0, "127.0.0.1"},
      {"[Logging]\nPort=65535\n", "", 0, 0.0f, 1.0f, 1.0f, 0, 65535, "127.0.0.1"},
      {"[Logging]\nIP=recorder\n", "", 0, 0.0f, 1.0f, 1.0f, 0, 0, "recorder"},
      {"[Logging]\nIP=10.0.0.7\n", "", 0, 0.0f, 1.0f, 1.0f, 0, 0, "10.0.0.7"},
      {"[Signs]\nFuehrAuto=yes\n", "[Signs] FuehrAuto=yes is not a number, 0 used instead", 0, 0.0f, 1.0f, 1.0f, 0, 0,
       "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    LoggingSettings logging;
    // All three readers run inside settings_lines, so a line written by any of them lands in the
    // captured log.
    std::string lines = settings_lines(c.ini, [&] {
      read_session_settings();
      read_run_settings(TrackLength);
      read_logging_settings(&logging);
    });
    EXPECT_EQ(CameraMode, c.camera);
    // AutoDist is held in dm: 1e2 m is read as 100 m, giving 1000 dm, and 1e23 m is clamped to
    // 1000 m, giving 10000 dm. For "AutoDist= -2" the line quotes "-2" without the leading blank.
    EXPECT_FLOAT_EQ(AutoDist, c.auto_dist);
    EXPECT_FLOAT_EQ(SteerRatio, c.steer_ratio);
    EXPECT_FLOAT_EQ(SteerProgression, c.steer_progression);
    EXPECT_FLOAT_EQ(MaxSpeed, c.max_speed_kmh * 0.2777778f);
    EXPECT_EQ(logging.port, c.port);
    EXPECT_STREQ(logging.ip, c.ip);
    // Whatever the text (nan, 1e999, 1e38), the values in use must stay finite.
    EXPECT_TRUE(std::isfinite(AutoDist) && std::isfinite(SteerRatio) && std::isfinite(SteerProgression));
    // The expected log is the row's line prefixed with "Config.ini: " and ended by one line feed,
    // or an empty file when the row has no line.
    EXPECT_EQ(lines, c.line[0] ? "Config.ini: " + std::string(c.line) + "\n" : std::string());
  }
}

// The far ground's pixel limit: 1 by default, 0 for full detail, a bad value
// replaced with one line.
TEST(Settings, GroundDetailPixels) {
  // A missing key gives the preset 1, values outside 0 … 8 are clamped, and a non-number falls
  // back to the preset 1.0 rather than a limit.
  const struct {
    const char* ini;
    float value;
    const char* line;  // "" for none
  } cases[] = {
      {"", 1.0f, ""},
      {"[Display]\nGroundDetailPixels=0\n", 0.0f, ""},
      {"[Display]\nGroundDetailPixels=2.5\n", 2.5f, ""},
      {"[Display]\nGroundDetailPixels=-1\n", 0.0f,
       "[Display] GroundDetailPixels=-1 is out of range (0 ... 8), 0 used instead"},
      {"[Display]\nGroundDetailPixels=20\n", 8.0f,
       "[Display] GroundDetailPixels=20 is out of range (0 ... 8), 8 used instead"},
      {"[Display]\nGroundDetailPixels=fine\n", 1.0f,
       "[Display] GroundDetailPixels=fine is not a number, 1.0 used instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    std::string lines = settings_lines(c.ini, [] { read_run_settings(TrackLength); });
    EXPECT_FLOAT_EQ(GroundDetailPixels, c.value);
    EXPECT_EQ(lines, c.line[0] ? "Config.ini: " + std::string(c.line) + "\n" : std::string());
  }
}

// Every key of the settings table (and of [Controller]) against values that
// are not plainly a value of its kind in its range: each gets exactly one line
// and the value the table names. Whole numbers are judged in full, never
// wrapped at 2^32 (4294967356 would read 60, -4294967296 would read 0).
TEST(Settings, EveryKeyTimesBadValuesGetsItsLineAndItsValue) {
  // Whole keys take integers checked against their range; Switch keys take any 32-bit integer as
  // off or on; Decimal keys take a floating-point number.
  enum Kind { Whole, Switch, Decimal };
  const struct {
    const char* section;
    const char* key;
    Kind kind;
    const char* def;      // as the line names it
    double def_value, lo, hi;
    const char* range;    // as the line gives it
    // When out_of_range_gives_def is true, an out-of-range whole number keeps the default instead
    // of the nearest limit, as for Port and the controller axes.
    bool out_of_range_gives_def;
    // Each getter reads the setting back in the file's units: dm divided by 10, and MaxSpeed
    // divided by 0.2777778 back to km/h.
    std::function<double()> value;  // the value in use, in the file's units
  } keys[] = {
      {"Signs", "AutoDist", Decimal, "0.0 m", 0, 0, 1000, "0 ... 1000 m", false, [] { return AutoDist / 10.0; }},
      {"Signs", "ViewDist", Decimal, "100.0 m", 100, 0, 100000, "0 ... 100000 m", false,
       [] { return SignViewDist / 10.0; }},
      {"Lenkung", "Ratio", Decimal, "1.0", 1, 0, 10, "0 ... 10", false, [] { return double(SteerRatio); }},
      {"Lenkung", "Progr", Decimal, "1.0", 1, 0.1, 10, "0.1 ... 10", false, [] { return double(SteerProgression); }},
      {"WarnSound", "MaxValueX", Decimal, "1.0 m", 1, -100000, 100000, "-100000 ... 100000 m", false,
       [] { return WarnDistance / 10.0; }},
      {"WarnSound", "Volume", Decimal, "1.0", 1, 0, 10, "0 ... 10", false, [] { return double(WarnVolume); }},
      {"MaxSpeed", "Value", Whole, "0", 0, 0, 1000, "0 ... 1000", false, [] { return MaxSpeed / 0.2777778; }},
      {"Display", "Camera", Whole, "0", 0, 0, 2, "0 ... 2", false, [] { return double(CameraMode); }},
      {"Logging", "Port", Whole, "0 (no network stream)", 0, 0, 65535, "0 ... 65535", true, [] {
         // Port and Nagling are read back by calling the logging reader itself, which can also
         // write a debug line; see the call order further down.
         LoggingSettings l;
         read_logging_settings(&l);
         return double(l.port);
       }},
      {"Signs", "FuehrAuto", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false, [] { return double(LeadCarOn); }},
      {"Signs", "AutoFuehr", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false, [] { return double(AutoFollow); }},
      {"Display", "Tacho", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false, [] { return double(ShowSpeedometer); }},
      {"Logging", "Nagling", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false, [] {
         LoggingSettings l;
         read_logging_settings(&l);
         return double(l.nagling);
       }},
      {"Controller", "SteerAxis", Whole, "0", 0, 0, 7, "0 ... 7", true, [] { return double(Wheel.steer_axis); }},
      {"Controller", "PedalAxis", Whole, "1", 1, 0, 7, "0 ... 7", true, [] { return double(PedalAxis); }},
      {"Controller", "AccelAxis", Whole, "the combined pedal", -1, 0, 7, "0 ... 7", true,
       [] { return double(Wheel.accel_axis); }},
      {"Controller", "BrakeAxis", Whole, "the combined pedal", -1, 0, 7, "0 ... 7", true,
       [] { return double(Wheel.brake_axis); }},
      {"Controller", "SteerInvert", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false,
       [] { return double(Wheel.steer_invert); }},
      {"Controller", "PedalInvert", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false,
       [] { return double(Wheel.pedal_invert); }},
      {"Controller", "AccelInvert", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false,
       [] { return double(Wheel.accel_invert); }},
      {"Controller", "BrakeInvert", Switch, "0", 0, INT32_MIN, INT32_MAX, "", false,
       [] { return double(Wheel.brake_invert); }},
  };
  // What each value is to a whole-number key (no number, a number with text
  // after it, beyond every range and beyond 32 bits) and to a decimal key (its
  // number, NaN for none).
  enum Fault { NoNumber, TextAfter, Huge, HugeNegative };
  // None marks a text that holds no decimal number at all.
  const double None = NAN;
  const struct {
    const char* text;
    Fault fault;
    double decimal;
  } values[] = {
      {"", NoNumber, None},          {"abc", NoNumber, None},        {"nan", NoNumber, None},
      {"12abc", TextAfter, None},    {"0x10", TextAfter, None},      {"7 x", TextAfter, None},
      {"1e30", TextAfter, 1e30},     {"2.5e3", TextAfter, 2500},     {"0.5", TextAfter, 0.5},
      {"4294967356", Huge, 4294967356.0},   {"4294974296", Huge, 4294974296.0},
      {"99999999999999999999", Huge, 1e20}, {"-4294967296", HugeNegative, -4294967296.0},
  };
  for (const auto& k : keys) {
    for (const auto& v : values) {
      SCOPED_TRACE(testing::Message() << "[" << k.section << "] " << k.key << "=" << v.text);
      // Each key and value pair gets its own folder and file, so the file holds only that one key.
      WorkDir wd;
      wd.write("Config.ini", std::string("[") + k.section + "]\r\n" + k.key + "=" + v.text + "\r\n");
      const std::string log = wd.dir.file("debug.txt");
      setenv("DRIVETEST_DEBUG_LOG", log.c_str(), 1);
      read_session_settings();
      read_run_settings(TrackLength);
      // Every reader that could see the key runs, so the exactly-one-line check also shows that no
      // other reader complains about it.
      read_wheel_settings(false);
      // value() runs before unsetenv because the Port and Nagling getters call
      // read_logging_settings, and that reader's debug line must reach the same log.
      const double value = k.value();
      unsetenv("DRIVETEST_DEBUG_LOG");
      std::string problem, used = k.def;
      double expected = k.def_value;
      char end[32];
      // An empty [Controller] key counts as unset: no line is expected and the default stays.
      if (std::string(k.section) == "Controller" && v.text[0] == '\0') {
        // An empty [Controller] key is one not set (the sample world lists them empty).
      } else if (k.kind == Decimal) {
        // The unit comes from the default's text. AutoDist=1e30 expects "1000 m used instead",
        // while Ratio=2.5e3 expects "10 used instead".
        const char* unit = std::string(k.def).find(" m") != std::string::npos ? " m" : "";
        if (std::isnan(v.decimal)) {
          problem = "is not a number";
        } else if (v.decimal < k.lo || v.decimal > k.hi) {
          expected = v.decimal < k.lo ? k.lo : k.hi;
          snprintf(end, sizeof end, "%g%s", expected, unit);
          problem = std::string("is out of range (") + k.range + ")";
          used = end;
        } else {
          expected = v.decimal;
        }
      } else if (v.fault == Huge || v.fault == HugeNegative) {
        // A huge positive value goes to hi and -4294967296 goes to lo. For a switch these are
        // INT32_MAX and INT32_MIN, so the line names 2147483647, yet the expected switch value is
        // 1.
        const double nearest = v.fault == HugeNegative ? k.lo : k.hi;
        problem = k.kind == Switch ? "is out of range (-2147483648 ... 2147483647)"
                                   : std::string("is out of range (") + k.range + ")";
        // Port and the controller axes keep their default for such a value, and the line names
        // that default.
        if (!k.out_of_range_gives_def) {
          snprintf(end, sizeof end, "%.0f", nearest);
          used = end;
          expected = k.kind == Switch ? 1 : nearest;  // a switch beyond 32 bits is on
        }
      } else {
        // For whole and switch keys, "1e30", "2.5e3" and "0.5" are "not a whole number", while "",
        // "abc" and "nan" are "not a number"; in both cases the default stays.
        problem = v.fault == NoNumber ? "is not a number" : "is not a whole number";
      }
      const std::string line =
          problem.empty() ? "" : "Config.ini: [" + std::string(k.section) + "] " + k.key + "=" + v.text + " " + problem + ", " + used + " used instead\n";
      EXPECT_EQ(read_file_bytes(log), line);
      // The tolerance is 1e-3 of the expected magnitude, at least 1e-3. This absorbs float
      // rounding in the dm and km/h round trips, for example 1000 km/h stored in m/s and divided
      // back.
      EXPECT_NEAR(value, expected, 1e-3 * std::max(1.0, std::fabs(expected)));
    }
  }
}

TEST(Settings, LongLoggingAddressIsCutToItsField) {
  WorkDir wd;
  // An address followed by text is kept as written (the stream refuses it).
  const std::string ip = "10.0.0.1 " + std::string(91, 'x');
  wd.write("Config.ini", "[Logging]\nIP=" + ip + "\n");
  LoggingSettings log;
  read_logging_settings(&log);
  EXPECT_EQ(std::string(log.ip), ip.substr(0, 47));
}

TEST(Sections, StartsAreMetresTimesTen) {
  WorkDir wd;
  // Strecke11 lies outside sections 1 … 10 and changes nothing, and the missing Strecke3 stays 0;
  // 500 m becomes 5000 dm.
  wd.write("Strecken.ini", "[Abschnitte]\nStrecke1=0\nStrecke2=500\nStrecke10=1500\nStrecke11=9\n");
  read_run_settings(TrackLength);
  EXPECT_EQ(SectionStart[1], 0.0f);
  EXPECT_EQ(SectionStart[2], 5000.0f);
  EXPECT_EQ(SectionStart[3], 0.0f);
  EXPECT_EQ(SectionStart[10], 15000.0f);
}

TEST(Sections, LookupFollowsTheStartsInOrder) {
  const struct {
    const char* ini;
    float dist;   // dm
    int previous;
    // previous is the caller's current section number, returned unchanged when section 1 already
    // starts beyond dist.
    int expected;
  } cases[] = {
      // Missing keys count as starts at 0: from 1000 m on, section 10.
      {"Strecke1=0\nStrecke2=500\nStrecke3=1000\n", 0.0f, 0, 1},
      {"Strecke1=0\nStrecke2=500\nStrecke3=1000\n", 4999.0f, 0, 1},
      {"Strecke1=0\nStrecke2=500\nStrecke3=1000\n", 5000.0f, 0, 2},
      {"Strecke1=0\nStrecke2=500\nStrecke3=1000\n", 9999.0f, 1, 2},
      {"Strecke1=0\nStrecke2=500\nStrecke3=1000\n", 10000.0f, 2, 10},
      // Section 1 starts beyond the distance: the previous number stays.
      {"Strecke1=100\n", 500.0f, 10, 10},
      {"Strecke1=100\n", 500.0f, 0, 0},
      {"Strecke1=100\n", 1000.0f, 0, 10},
      // Ascending starts on every key.
      {"Strecke1=10\nStrecke2=20\nStrecke3=30\nStrecke4=40\nStrecke5=50\nStrecke6=60\n"
       "Strecke7=70\nStrecke8=80\nStrecke9=90\nStrecke10=100\n", 450.0f, 0, 4},
      {"Strecke1=10\nStrecke2=20\nStrecke3=30\nStrecke4=40\nStrecke5=50\nStrecke6=60\n"
       "Strecke7=70\nStrecke8=80\nStrecke9=90\nStrecke10=100\n", 5000.0f, 0, 10},
  };
  // section_number_at walks sections 1, 2, … and stops before the first start beyond dist. With
  // starts 0, 5000, 10000 and 0 for sections 4 … 10, dist 4999 stops before section 2 and gives 1,
  // and dist 10000 passes all the zero starts and gives 10. With starts of 100 … 1000 dm, dist 450
  // stops before section 5 and gives 4.
  for (const auto& c : cases) {
    WorkDir wd;
    wd.write("Strecken.ini", std::string("[Abschnitte]\n") + c.ini);
    read_run_settings(TrackLength);
    EXPECT_EQ(section_number_at(c.dist, c.previous), c.expected) << c.ini << " at " << c.dist;
  }
  WorkDir none;
  read_run_settings(TrackLength);
  EXPECT_EQ(section_number_at(0.0f, 0), 10);  // no Strecken.ini: everything is section 10
}

TEST(Profiles, SpeedLines) {
  WorkDir wd;
  wd.write("SpeedProfile.txt",
           "-100,80\r\n"  // 100 m before the end of the track, 80 km/h
           "250,50\r\n"
           "no comma\r\n"  // preset: position 0, 60 km/h
           "\r\n"          // an empty line is an entry too
           "  12 , 30 \n"
           "7,\n"          // nothing after the comma: 0 km/h
           "99999999999,120");  // position cut to the int range; no final line feed
  // Every line is one entry, even an empty line or one that cannot be parsed, so there are 7
  // entries; the cursor starts at the first.
  read_run_settings(TrackLength);
  ASSERT_EQ(SpeedProfile.count, 7);
  EXPECT_EQ(SpeedProfile.cursor, 0);
  // Positions are in dm: 12 m gives 120 and 7 m gives 70. The position 99999999999 is first cut to
  // 2147483647 and then multiplied by ten in float. A line without a comma takes the preset of
  // position 0 and 60 km/h.
  const struct {
    float position, speed;
  } expected[] = {{TrackLength - 1000.0f, 80 * 0.2777778f},
                  {2500.0f, 50 * 0.2777778f},
                  {0.0f, 60 * 0.2777778f},
                  {0.0f, 60 * 0.2777778f},
                  {120.0f, 30 * 0.2777778f},
                  {70.0f, 0.0f},
                  {2147483647.0f * 10.0f, 120 * 0.2777778f}};
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(SpeedProfile.entries[i].position, expected[i].position) << i;
    EXPECT_EQ(SpeedProfile.entries[i].value, expected[i].speed) << i;
  }
  EXPECT_FLOAT_EQ(SpeedProfile.entries[0].value, 22.222223f);
  // The lead car's target speed is the first entry's speed: 80 km/h × 0.2777778 ≈ 22.22 m/s.
  EXPECT_EQ(LeadTargetSpeed, SpeedProfile.entries[0].value);
}

TEST(Profiles, LaneLines) {
  WorkDir wd;
  wd.write("SpurProfile.txt", "0,9\n100,1\n200,2\n300,3\n400,4\n500,5\n600,0\n700,-2147483648\nplain\n-50,4\n");
  read_run_settings(TrackLength);
  ASSERT_EQ(LaneProfile.count, 10);
  // Lane numbers 1 … 5 map to -48 + 24·(n − 1) dm, so 1 gives -48, 3 gives 0 and 4 gives 24.
  // Numbers below 1 (0 and INT_MIN) give -48, numbers above 5 (9) give 48. "plain" has no comma
  // and gives lateral 0 at position 0, and -50 m sits 500 dm before the end.
  const float lateral[] = {48, -48, -24, 0, 24, 48, -48, -48, 0, 24};
  const float position[] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 0, TrackLength - 500};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(LaneProfile.entries[i].value, lateral[i]) << i;
    EXPECT_EQ(LaneProfile.entries[i].position, position[i]) << i;
  }
  // The lead car's target lateral comes from the first entry, lane 9, which is 48 dm.
  EXPECT_EQ(LeadTargetLateral, 48.0f);
  // With no speed profile, the lead car's target speed stays at the 60 km/h preset.
  EXPECT_FLOAT_EQ(LeadTargetSpeed, 16.666667f);  // no speed profile: the preset stays
}

// Every read of up to 254 characters is one entry: a longer line is several.
TEST(Profiles, LinesAreCountedInReadsOf254Characters) {
  const struct {
    std::string text;
    int count;
  } cases[] = {
      {"", 0},
      {"\n", 1},
      {"1,2\n\n\n", 3},
      {std::string(300, '5') + ",1\n", 2},
      {std::string(254, '7') + "\n", 2},    // the line feed is a read of its own
      {std::string(253, '7') + "\n", 1},
      {std::string(253, '7') + "\r\n", 1},  // CR LF counts as one character
      {std::string(600, '8'), 3},
      {"1,50\r\n\x1a" "2,60\r\n", 1},       // Ctrl-Z ends a text file
  };
  // Worked examples: 300 fives plus ",1" make 302 characters, read as 254 and then 48 with the LF,
  // so 2 entries. 600 eights without an LF are read as 254, 254 and 92, so 3. The Ctrl-Z byte ends
  // reading, so "2,60" never counts.
  for (const auto& c : cases) {
    WorkDir wd;
    wd.write("SpeedProfile.txt", c.text);
    read_run_settings(TrackLength);
    EXPECT_EQ(SpeedProfile.count, c.count) << c.text.size() << " bytes";
  }
  // A 302-character line whose comma falls into the second read: the first read
  // has no comma (preset), the second reads "xx...x,1" as position 0, 1 km/h.
  WorkDir wd;
  wd.write("SpeedProfile.txt", std::string(300, 'x') + ",1\n");
  read_run_settings(TrackLength);
  ASSERT_EQ(SpeedProfile.count, 2);
  EXPECT_EQ(SpeedProfile.entries[0].value, 60 * 0.2777778f);
  EXPECT_EQ(SpeedProfile.entries[1].position, 0.0f);
  EXPECT_EQ(SpeedProfile.entries[1].value, 1 * 0.2777778f);
}

TEST(Profiles, ProfileFilesFoundInAnyCaseAndReleased) {
  WorkDir wd;
  // The file is found despite its lower-case name and upper-case extension; 10 m is read as 100
  // dm.
  wd.write("speedprofile.TXT", "10,100\n");
  read_run_settings(TrackLength);
  ASSERT_EQ(SpeedProfile.count, 1);
  EXPECT_EQ(SpeedProfile.entries[0].position, 100.0f);
  release_profiles();
  EXPECT_EQ(SpeedProfile.count, 0);
  EXPECT_EQ(SpeedProfile.entries, nullptr);
  EXPECT_EQ(LaneProfile.count, 0);
}

TEST(Profiles, RereadingReplacesTheTables) {
  WorkDir wd;
  wd.write("SpurProfile.txt", "0,1\n10,2\n");
  read_run_settings(TrackLength);
  ASSERT_EQ(LaneProfile.count, 2);
  // The cursor is moved by hand so the reread can show that it is reset to 0; lane 5 then reads as
  // 48 dm.
  LaneProfile.cursor = 1;
  wd.write("SpurProfile.txt", "5,5\n");
  read_run_settings(TrackLength);
  ASSERT_EQ(LaneProfile.count, 1);
  EXPECT_EQ(LaneProfile.cursor, 0);
  EXPECT_EQ(LaneProfile.entries[0].value, 48.0f);
}

// A profile of more than 1,048,576 lines is no profile of a track: it stays
// empty, and one debug line says so.
TEST(Profiles, OverlongProfileIsDroppedWithADebugLine) {
  const struct {
    size_t lines;
    int count;
    bool message;
  } cases[] = {{1048576, 1048576, false}, {1048577, 0, true}};
  for (const auto& c : cases) {
    WorkDir wd;
    std::string log = wd.dir.file("debug.txt");
    setenv("DRIVETEST_DEBUG_LOG", log.c_str(), 1);
    // Each line feed is an empty line and thus one entry, so the entry count equals the line
    // count.
    wd.write("SpeedProfile.txt", std::string(c.lines, '\n'));
    read_run_settings(TrackLength);
    unsetenv("DRIVETEST_DEBUG_LOG");
    EXPECT_EQ(SpeedProfile.count, c.count) << c.lines;
    EXPECT_EQ(read_file_bytes(log).find("SpeedProfile.txt: more than 1048576 lines, profile left empty\n") !=
                  std::string::npos,
              c.message)
        << c.lines;
  }
}

// The settings files are found in the working directory itself, also when
// its own name holds a backslash; the folder the backslash would name when
// taken as a separator holds other settings.
TEST(Settings, AWorkingDirectoryWithABackslashInItsNameReadsItsOwnFiles) {
  TempDir root;
  // "set/tings" is two nested folders, while "set\\tings" is a single folder whose name holds a
  // backslash. Their values differ, so the results show which files were read.
  root.write("set/tings/Config.ini", "[MaxSpeed]\r\nValue=30\r\n[Resolution]\r\nXres=640\r\n");
  root.write("set/tings/Strecken.ini", "[Abschnitte]\r\nStrecke1=999\r\n");
  root.write("set\\tings/Config.ini", "[MaxSpeed]\r\nValue=100\r\n[Resolution]\r\nXres=1024\r\n");
  root.write("set\\tings/Strecken.ini", "[Abschnitte]\r\nStrecke1=50\r\n");
  char buf[4096];
  // The current directory is remembered so it can be restored; "/" is used if getcwd fails.
  std::string previous = getcwd(buf, sizeof buf) ? buf : "/";
  ASSERT_EQ(chdir((root.path / "set\\tings").c_str()), 0);
  read_run_settings(TrackLength);
  int x = 0, y = 0;
  read_resolution_settings(&x, &y);
  // The profiles are released and the previous directory restored before the checks, so the
  // process does not stay in the temporary folder.
  release_profiles();
  ASSERT_EQ(chdir(previous.c_str()), 0);
  // read_run_settings also reads [MaxSpeed]: 100 km/h comes from the backslash folder rather than
  // 30, and Strecke1=50 m gives 500 dm rather than 9990.
  EXPECT_EQ(MaxSpeed, 100 * 0.2777778f);
  EXPECT_EQ(x, 1024);
  EXPECT_EQ(SectionStart[1], 500.0f);
}
