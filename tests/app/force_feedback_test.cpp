// The wheel's level from a torque under the settings (strength, clipping,
// inversion, minimum force, fade), and the [ForceFeedback] settings with a
// line for every bad value.
#include "app/config.h"
#include "app/force_feedback.h"
#include "platform/plat_haptic.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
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
      {"a torque that is no number: nothing", NAN, with(100, false, 10), 1.0f, 0.0f, false},
      {"an infinite torque: nothing", INFINITY, with(100, false, 0), 1.0f, 0.0f, false},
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

namespace {

// A car at rest steered right: the torque is the centring spring alone,
// -2 N m x 0.4 / 0.8 = -1 N m.
CarState car_at_rest() {
  CarState car;
  std::memset(&car, 0, sizeof car);
  car.steer = 0.4f;
  return car;
}

// The scripted wheel opened by the controllers, its recording device offering
// the given effects.
struct RecordedWheel {
  std::unique_ptr<ScriptedInput> input;
  explicit RecordedWheel(uint32_t effects) {
    plat_haptic_recorder_set_effects(effects);
    input = std::make_unique<ScriptedInput>("frame 0 axis x 40000\n");
    ForceFeedback = default_force_feedback_settings();
  }
  ~RecordedWheel() {
    stop_force_feedback();
    input.reset();
    plat_haptic_recorder_set_effects(PLAT_HAPTIC_CONSTANT | PLAT_HAPTIC_SPRING | PLAT_HAPTIC_DAMPER |
                                     PLAT_HAPTIC_GAIN | PLAT_HAPTIC_AUTOCENTRE);
  }
};

// A frame longer than the effect lets the wheel go slack: the force after it
// starts again from zero and fades in; the effect always lasts 100 ms.
TEST(ForceFeedbackDevice, AFrameLongerThanTheEffectStartsTheFadeAgain) {
  RecordedWheel wheel(PLAT_HAPTIC_CONSTANT | PLAT_HAPTIC_AUTOCENTRE);
  const CarState car = car_at_rest();
  ASSERT_TRUE(start_force_feedback(car, nullptr));
  EXPECT_EQ(plat_haptic_recorded().autocentre, 0);
  for (int i = 0; i < 120; i++) update_force_feedback(car, 0.2f, 0.01f, 10, false);
  EXPECT_NEAR(plat_haptic_recorded().level, -0.1f, 1e-6f);  // -1 N m at 50 %: full force at 10 N m
  EXPECT_EQ(plat_haptic_recorded().length_ms, ForceEffectLengthMs);
  update_force_feedback(car, 0.2f, 0.01f, ForceEffectLengthMs + 1, false);
  EXPECT_EQ(plat_haptic_recorded().level, 0.0f);
  update_force_feedback(car, 0.2f, 0.01f, 10, false);
  EXPECT_NEAR(plat_haptic_recorded().level, -0.1f * 0.01f, 1e-6f);
  // Frozen: nothing, and then a new fade.
  update_force_feedback(car, 0.2f, 0.01f, 10, true);
  EXPECT_EQ(plat_haptic_recorded().level, 0.0f);
  EXPECT_TRUE(plat_haptic_recorded().playing);
  stop_force_feedback();
  EXPECT_FALSE(plat_haptic_recorded().playing);
}

// A wheel without a constant force: a spring that pushes with the same force
// at the wheel's position, and the damper.
TEST(ForceFeedbackDevice, AWheelWithoutConstantForceGetsASpringAndADamper) {
  RecordedWheel wheel(PLAT_HAPTIC_SPRING | PLAT_HAPTIC_DAMPER);
  const CarState car = car_at_rest();
  ASSERT_TRUE(start_force_feedback(car, nullptr));
  for (int i = 0; i < 120; i++) update_force_feedback(car, 0.2f, 0.01f, 10, false);
  const PlatHapticRecord r = plat_haptic_recorded();
  EXPECT_NEAR(r.level, 0.1f / 0.2f, 1e-5f);  // level 0.1 toward the centre at 20 % of the travel
  EXPECT_NEAR(r.damper, 0.3f, 1e-6f);
  EXPECT_EQ(r.length_ms, ForceEffectLengthMs);
}

// Enable=0: the wheel's force feedback is left alone; the torque is still computed.
TEST(ForceFeedbackDevice, EnableZeroLeavesTheWheelAlone) {
  RecordedWheel wheel(PLAT_HAPTIC_CONSTANT);
  ForceFeedback.enable = false;
  const CarState car = car_at_rest();
  const uint32_t before = plat_haptic_recorded().sends;
  ASSERT_TRUE(start_force_feedback(car, nullptr));
  for (int i = 0; i < 20; i++) update_force_feedback(car, 0.2f, 0.01f, 10, false);
  EXPECT_EQ(plat_haptic_recorded().sends, before);
  EXPECT_NEAR(LastForceFeedback.torque.total, -1.0f, 1e-5f);
}

}  // namespace
