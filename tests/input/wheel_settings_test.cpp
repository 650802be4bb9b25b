// Today's wheels: the [Controller] axes and inversions, the device taken as
// the wheel, and each program's default pedal axis.
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a device entry that is zeroed apart from its type and axis count, with the same text used
// as both product and instance name; snprintf cuts a name that is longer than its buffer.
PlatDeviceInstance device(const char* name, uint32_t type, int axes) {
  PlatDeviceInstance d;
  memset(&d, 0, sizeof d);
  snprintf(d.product_name, sizeof d.product_name, "%s", name);
  snprintf(d.instance_name, sizeof d.instance_name, "%s", name);
  d.dev_type = type;
  d.axis_count = axes;
  return d;
}

// Settings with steering on X, every flag false, both -1 fields left unset and the given device
// text, so each case changes only what it tests; snprintf keeps the device text inside its buffer.
WheelSettings defaults(const char* device_text = "") {
  WheelSettings w = {PLAT_JOY_X, false, false, -1, -1, false, false, ""};
  snprintf(w.device, sizeof w.device, "%s", device_text);
  return w;
}

// choose_wheel returns an index into the list, or -1 when nothing fits. Driving devices are taken
// before a gamepad, a gamepad counts only when no wheel is present, and flight sticks,
// supplemental devices and devices without axes never count. Device text matches part of a name in
// any case; if it matches nothing or matches a non-wheel, the first wheel is taken, as in the last
// case, which gives 1.
TEST(WheelChoice, OnlyAControllerWithTheSteeringAxisIsTakenAndWheelsComeFirst) {
  const PlatDeviceInstance mouse = device("Mouse", PLAT_DEVICE_MOUSE, 0);
  const PlatDeviceInstance keyboard = device("Keyboard", PLAT_DEVICE_KEYBOARD, 0);
  const PlatDeviceInstance stick = device("Flight Stick", PLAT_DEVICE_FLIGHT, 4);
  const PlatDeviceInstance throttle = device("Throttle Quadrant", PLAT_DEVICE_SUPPLEMENTAL, 3);
  const PlatDeviceInstance pad = device("Gamepad", PLAT_DEVICE_GAMEPAD, 6);
  const PlatDeviceInstance wheel = device("Racing Wheel GT", PLAT_DEVICE_DRIVING, 3);
  const PlatDeviceInstance wheel2 = device("Other Wheel", PLAT_DEVICE_DRIVING, 3);
  const PlatDeviceInstance no_axes = device("Button Box", PLAT_DEVICE_JOYSTICK, 0);
  const struct {
    const char* name;
    std::vector<PlatDeviceInstance> list;
    WheelSettings settings;
    int expected;
  } cases[] = {
      {"keyboard and mouse only", {mouse, keyboard}, defaults(), -1},
      {"a flight stick and a throttle are no wheel", {mouse, keyboard, stick, throttle}, defaults(), -1},
      {"flight stick before the wheel", {mouse, keyboard, stick, wheel}, defaults(), 3},
      {"gamepad before the wheel: the wheel", {mouse, keyboard, pad, wheel}, defaults(), 3},
      {"a gamepad alone drives", {mouse, keyboard, pad}, defaults(), 2},
      {"a device without axes is no wheel", {mouse, keyboard, no_axes}, defaults(), -1},
      {"two wheels: the first", {mouse, keyboard, wheel, wheel2}, defaults(), 2},
      {"Device names the second, any case", {mouse, keyboard, wheel, wheel2}, defaults("other WHEEL"), 3},
      {"Device names a part of the name", {mouse, keyboard, wheel2, wheel}, defaults("GT"), 3},
      {"Device names nothing attached: the first wheel", {mouse, keyboard, wheel2, wheel}, defaults("Pedals"), 2},
      {"Device names the flight stick: still no wheel", {stick, wheel}, defaults("Flight"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_wheel(c.list.data(), int(c.list.size()), c.settings), c.expected);
  }
  // Steering on Z (axis 2) needs at least three axes, so the two-axis wheel is refused here but
  // accepted with the default X.
  WheelSettings steer_on_z = defaults();
  steer_on_z.steer_axis = 2;
  const PlatDeviceInstance two_axis_wheel = device("Small Wheel", PLAT_DEVICE_DRIVING, 2);
  EXPECT_EQ(choose_wheel(&two_axis_wheel, 1, steer_on_z), -1) << "the steering axis must exist";
  EXPECT_EQ(choose_wheel(&two_axis_wheel, 1, defaults()), 0);
}

// Starts every axis at its centre, 32768, so that axes a case does not name read as rest; only the
// listed axes are then overwritten.
PlatJoystickState joystick(std::initializer_list<std::pair<int, int32_t>> axes) {
  PlatJoystickState j;
  memset(&j, 0, sizeof j);
  for (int32_t& a : j.axis) a = 32768;
  for (auto [i, raw] : axes) j.axis[i] = raw;
  return j;
}

// A separate pedal reads raw/65535, and inverting it reads 1 - raw/65535. For example, brake 32768
// gives 32768/65535, just above one half, and an inverted brake at 0 gives 1.
TEST(WheelAxes, SeparatePedalsWithInversionAndInvertedSteering) {
  WheelSettings w = defaults();
  w.accel_axis = 2;
  w.brake_axis = 5;
  const struct {
    int32_t accel_raw, brake_raw;
    bool accel_invert, brake_invert;
    float accel, brake;
  } cases[] = {
      {0, 0, false, false, 0.0f, 0.0f},
      {65535, 32768, false, false, 1.0f, 32768.0f / 65535.0f},
      {65535, 0, true, true, 0.0f, 1.0f},   // pedals that rest at the top of their range
      {0, 65535, true, true, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accel_raw << " " << c.brake_raw);
    w.accel_invert = c.accel_invert;
    w.brake_invert = c.brake_invert;
    float steer, accel, brake;
    // The combined pedal's axis (Y) is ignored while separate pedals are set.
    wheel_axes(joystick({{2, c.accel_raw}, {5, c.brake_raw}, {1, 0}}), w, &steer, &accel, &brake);
    EXPECT_EQ(accel, c.accel);
    EXPECT_EQ(brake, c.brake);
    EXPECT_EQ(steer, 0.0f);
  }
  // The combined pedal is centred on 32768, and each half spans 32768 steps. Raw 65535 with
  // pedal_invert gives accel (65535 - 32768)/32768 = 0.999969482421875 rather than brake. Steering
  // at raw 0 would read -1, so inverting it gives +1.
  w = defaults();
  w.steer_invert = true;
  w.pedal_invert = true;
  float steer, accel, brake;
  wheel_axes(joystick({{0, 0}, {PedalAxis, 65535}}), w, &steer, &accel, &brake);
  EXPECT_EQ(steer, 1.0f);
  EXPECT_EQ(accel, 0.999969482421875f);
  EXPECT_EQ(brake, 0.0f);
}

// The whole path from Config.ini through the poll, for each program.
TEST(WheelSettings, ConfigIniAxesReachThePollAndEachProgramKeepsItsPedal) {
  // Config.ini is rewritten in the work directory before each ScriptedInput is built, so every
  // program starts from that case's settings. The first two cases send the same Y and slider
  // values: the plain program drives from Y, and the slider program reads the slider as a full
  // brake.
  TempWorkDir work;
  const struct {
    const char* name;
    bool slider_program;
    const char* ini;
    const char* script;
    float steer, accel, brake;
  } cases[] = {
      {"drivetest: pedal on Y", false, "", "frame 1 axis y 0\nframe 1 axis slider 65535\nframe 1 axis x 65535\n", 0.999969482421875f, 1, 0},
      {"drivetest_slider: pedal on the first slider", true, "", "frame 1 axis y 0\nframe 1 axis slider 65535\n", 0, 0, 0.999969482421875f},
      {"separate pedals on Z and Rz, the brake inverted, steering on Rx",
       false, "[Controller]\r\nSteerAxis=3\r\nAccelAxis=2\r\nBrakeAxis=5\r\nBrakeInvert=1\r\n",
       "frame 1 axis rx 0\nframe 1 axis z 65535\nframe 1 axis rz 65535\n", -1, 1, 0},
      {"only one separate pedal set: the combined pedal stays", false, "[Controller]\r\nAccelAxis=2\r\n",
       "frame 1 axis z 65535\nframe 1 axis y 0\n", 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    work.dir.write("Config.ini", c.ini);
    ScriptedInput in(c.script, PLAT_BACKEND_HEADLESS, c.slider_program);
    in.poll(0.01f);
    EXPECT_EQ(Controller.SteerAxis, c.steer);
    EXPECT_EQ(Controller.AccelAxis, c.accel);
    EXPECT_EQ(Controller.BrakeAxis, c.brake);
  }
}

}  // namespace
