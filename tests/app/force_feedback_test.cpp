// The wheel's level from a torque under the settings (strength, clipping,
// inversion, minimum force, fade), and the [ForceFeedback] settings with a
// line for every bad value.
#include "app/config.h"
#include "app/force_feedback.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

ForceFeedbackSettings with(float strength, bool invert, float min_force) {
  ForceFeedbackSettings s = default_force_feedback_settings();
  s.strength = strength;
  s.invert = invert;
  s.min_force = min_force;
  return s;
}

TEST(ForceLevel, StrengthClippingInversionMinimumForceAndFade) {
  const struct {
    const char* name;
    float torque;  // N m, full scale 5 N m at 100 %
    ForceFeedbackSettings settings;
    float fade, level;
    bool clipped;
  } cases[] = {
      {"full scale at 100 %", 5.0f, with(100, false, 0), 1.0f, 1.0f, false},
      {"full scale at 50 %", 5.0f, with(50, false, 0), 1.0f, 0.5f, false},
      {"to the left", -2.5f, with(100, false, 0), 1.0f, -0.5f, false},
      {"beyond full: clipped", -12.0f, with(50, false, 0), 1.0f, -1.0f, true},
      {"beyond full, fading: still clipped", 12.0f, with(50, false, 0), 0.5f, 0.5f, true},
      {"inverted", 2.5f, with(100, true, 0), 1.0f, -0.5f, false},
      {"inverted and clipped", -10.0f, with(100, true, 0), 1.0f, 1.0f, true},
      {"half faded in", 2.5f, with(100, false, 0), 0.5f, 0.25f, false},
      {"no torque, minimum force: none", 0.0f, with(100, false, 10), 1.0f, 0.0f, false},
      // Above 2 % of full the minimum force is all there; below it grows in.
      {"minimum force lifts a small force", 1.25f, with(100, false, 10), 1.0f, 0.1f + 0.9f * 0.25f, false},
      {"minimum force leaves full at full", 5.0f, with(100, false, 10), 1.0f, 1.0f, false},
      {"minimum force grows in about zero", -0.05f, with(100, false, 10), 1.0f, -(0.1f * 0.5f + 0.9f * 0.01f), false},
      {"strength 0: nothing", 4.0f, with(0, false, 0), 1.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ForceLevel l = force_level(c.torque, c.settings, c.fade);
    EXPECT_NEAR(l.level, c.level, 1e-6f);
    EXPECT_EQ(l.clipped, c.clipped);
  }
}

// Every key of [ForceFeedback] given a bad value: one line each naming it,
// the nearest end (or the default for what is no number) used.
TEST(ForceFeedbackSettings, BadValuesGiveOneLineEachAndUsableValues) {
  TempWorkDir wd;
  wd.dir.write("Config.ini",
               "[ForceFeedback]\r\nEnable=2\r\nStrength=-5\r\nInvert=yes\r\nMinForce=80\r\nDamper=1e9\r\n"
               "CentringAtRest=abc\r\nSoftLock=-1\r\n");
  const std::string log = wd.dir.file("debug.txt");
  setenv("DRIVETEST_DEBUG_LOG", log.c_str(), 1);
  read_run_settings(20000.0f);
  unsetenv("DRIVETEST_DEBUG_LOG");
  release_profiles();
  EXPECT_EQ(read_file_bytes(log),
            "Config.ini: [ForceFeedback] Enable=2 is out of range (0 ... 1), 1 used instead\n"
            "Config.ini: [ForceFeedback] Strength=-5 is out of range (0 ... 300), 0 used instead\n"
            "Config.ini: [ForceFeedback] Invert=yes is not a number, 0 used instead\n"
            "Config.ini: [ForceFeedback] MinForce=80 is out of range (0 ... 50), 50 used instead\n"
            "Config.ini: [ForceFeedback] Damper=1e9 is out of range (0 ... 300), 300 used instead\n"
            "Config.ini: [ForceFeedback] CentringAtRest=abc is not a number, 100 used instead\n"
            "Config.ini: [ForceFeedback] SoftLock=-1 is out of range (0 ... 300), 0 used instead\n");
  EXPECT_TRUE(ForceFeedback.enable);
  EXPECT_EQ(ForceFeedback.strength, 0.0f);
  EXPECT_FALSE(ForceFeedback.invert);
  EXPECT_EQ(ForceFeedback.min_force, 50.0f);
  EXPECT_EQ(ForceFeedback.damper, 300.0f);
  EXPECT_EQ(ForceFeedback.centring, 100.0f);
  EXPECT_EQ(ForceFeedback.soft_lock, 0.0f);
}

TEST(ForceFeedbackSettings, DefaultsWithoutTheSection) {
  TempWorkDir wd;
  wd.dir.write("Config.ini", "[ForceFeedback]\r\nStrength=80\r\nInvert=1\r\n");
  read_run_settings(20000.0f);
  EXPECT_EQ(ForceFeedback.strength, 80.0f);
  EXPECT_TRUE(ForceFeedback.invert);
  wd.dir.write("Config.ini", "");
  read_run_settings(20000.0f);
  release_profiles();
  const ForceFeedbackSettings d = default_force_feedback_settings();
  EXPECT_TRUE(ForceFeedback.enable && d.enable);
  EXPECT_EQ(ForceFeedback.strength, 50.0f);
  EXPECT_FALSE(ForceFeedback.invert);
  EXPECT_EQ(ForceFeedback.min_force, 0.0f);
  EXPECT_EQ(ForceFeedback.damper, 100.0f);
  EXPECT_EQ(ForceFeedback.centring, 100.0f);
  EXPECT_EQ(ForceFeedback.soft_lock, 100.0f);
}

}  // namespace
