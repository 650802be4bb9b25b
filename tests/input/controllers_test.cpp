// The controller poll driven by scripted input on the headless backend:
// watched-key bits, keyboard axes, the scripted wheel's axes and pedal split,
// mouse, and the frame's key messages.
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A scan code and the KeyFlags bit it must set.
struct KeyCase {
  int code;
  uint32_t bit;
};

TEST(Controllers, WatchedKeysSetTheirBitsAndReportPressAndRelease) {
  const KeyCase cases[] = {
      {0x2A, KEY_FLAG_SHIFT}, {0x1D, KEY_FLAG_CTRL}, {0x3B, KEY_FLAG_F1}, {0x20, KEY_FLAG_D}, {0x13, KEY_FLAG_R},
      {0x01, KEY_FLAG_ESCAPE}, {0x19, KEY_FLAG_P},  {0x2F, KEY_FLAG_V},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.code);
    // Key down at frame 1 and up at frame 3; one poll per frame, so the three polls see the press,
    // the hold and the release.
    std::string script = "frame 1 keydown " + std::to_string(c.code) + "\nframe 3 keyup " + std::to_string(c.code) + "\n";
    ScriptedInput in(script.c_str());
    ASSERT_TRUE(in.loaded) << in.error;
    in.poll(0.01f);
    EXPECT_EQ(Controller.KeyFlags, c.bit);
    // keys_pressed gives the bits that went down in this poll, keys_released those that came up.
    EXPECT_EQ(keys_pressed(), c.bit);
    EXPECT_EQ(keys_released(), 0u);
    in.poll(0.01f);  // held: no change
    EXPECT_EQ(Controller.KeyFlags, c.bit);
    EXPECT_EQ(Controller.KeyFlagsChanged, 0u);
    in.poll(0.01f);
    EXPECT_EQ(Controller.KeyFlags, 0u);
    EXPECT_EQ(keys_pressed(), 0u);
    EXPECT_EQ(keys_released(), c.bit);
  }
}

TEST(Controllers, KeysThatAreNotWatchedSetNoBits) {
  ScriptedInput in("frame 1 keydown 0x1E\nframe 1 keydown 0x39\n");  // A, Space
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, 0u);
  // Keys that set no bit still show as held, 0x80, in KeyboardState.
  EXPECT_EQ(Controller.KeyboardState[0x1E], 0x80);
  EXPECT_EQ(Controller.KeyboardState[0x39], 0x80);
}

TEST(Controllers, LeftAndRightTogetherSteerRight) {
  ScriptedInput in("frame 1 keydown 0xCB\nframe 1 keydown 0xCD\n");
  ASSERT_EQ(Controller.InputMode, INPUT_MODE_KEYBOARD);
  for (int i = 0; i < 13; i++) in.poll(0.01f);  // 8 x 0.01 per poll: 13 polls cover the swing of 1
  // With both arrows held the right one wins, and the axis stops exactly at 1.
  EXPECT_EQ(Controller.SteerAxis, 1.0f);
}

TEST(Controllers, ReleasedRightArrowReturnsToExactlyZeroInAnEighthOfASecond) {
  // Frame time 1/64 s: steps of 1/8, eight polls = 1/8 s.
  ScriptedInput in("frame 1 keydown 0xCD\nframe 10 keyup 0xCD\n");
  // The first eight polls reach 1 in steps of 1/8 and the ninth keeps it; the key-up arrives in
  // frame 10.
  for (int i = 0; i < 9; i++) in.poll(0.015625f);
  ASSERT_EQ(Controller.SteerAxis, 1.0f);
  for (int k = 1; k <= 8; k++) {
    in.poll(0.015625f);
    // Steps of 0.125 are exact in binary floats, so equality holds at every poll.
    EXPECT_EQ(Controller.SteerAxis, 1.0f - 0.125f * float(k)) << "poll " << k;
  }
  EXPECT_EQ(Controller.SteerAxis, 0.0f);
}

TEST(Controllers, KeyboardAxisEndsExactlyAtItsTargetWhenTheLastStepIsShort) {
  // Frame time 0.01 s: 12 steps of 0.08 leave about 0.04, the 13th lands on 0.
  ScriptedInput in("frame 1 keydown 0xCD\nframe 20 keyup 0xCD\n");
  // Frames 1 to 19 hold the key, and the axis reached 1 after 13 polls.
  for (int i = 0; i < 19; i++) in.poll(0.01f);
  ASSERT_EQ(Controller.SteerAxis, 1.0f);
  for (int i = 0; i < 12; i++) in.poll(0.01f);
  EXPECT_GT(Controller.SteerAxis, 0.03f);
  EXPECT_LT(Controller.SteerAxis, 0.05f);
  in.poll(0.01f);
  EXPECT_EQ(Controller.SteerAxis, 0.0f);
}

TEST(Controllers, UpAndDownArrowsDriveAcceleratorAndBrake) {
  ScriptedInput in("frame 1 keydown 0xC8\nframe 2 keyup 0xC8\nframe 2 keydown 0xD0\n");
  in.poll(0.1f);  // rate 0.8 per poll
  EXPECT_FLOAT_EQ(Controller.AccelAxis, 0.8f);
  EXPECT_EQ(Controller.BrakeAxis, 0.0f);
  in.poll(0.1f);
  EXPECT_EQ(Controller.AccelAxis, 0.0f);  // 0.8 away from 0: |delta| < rate is false, one step lands on 0
  EXPECT_FLOAT_EQ(Controller.BrakeAxis, 0.8f);
  in.poll(0.1f);
  // 0.8 + 0.8 is clamped to 1.
  EXPECT_EQ(Controller.BrakeAxis, 1.0f);
}

TEST(Controllers, WithoutAGameControllerF5DoesNothingAndTheArrowsKeepDriving) {
  ScriptedInput in("frame 1 keydown 0x3F\nframe 1 keydown 0xCD\n");
  ASSERT_EQ(Controller.DeviceCount, 2);  // mouse and keyboard
  in.poll(0.2f);
  // F5 sets no bit in keyboard mode, unlike in controller mode below.
  EXPECT_EQ(Controller.KeyFlags, 0u);
  EXPECT_EQ(Controller.InputMode, INPUT_MODE_KEYBOARD);
  EXPECT_EQ(Controller.SteerAxis, 1.0f);
}

TEST(Controllers, TheLastKeyAndTheLastCharacterOfAFrameWin) {
  ScriptedInput in("frame 1 vkey 0x60\nframe 1 vkey 0x61\nframe 1 char a\nframe 1 char b\n");
  in.poll(0.01f);
  // Of two key messages and two characters in one frame only the last of each is kept, and
  // KeyEvent is 1 for that frame.
  EXPECT_EQ(LastKey, 0x61);
  EXPECT_EQ(LastChar, 'b');
  EXPECT_EQ(KeyEvent, 1);
  in.poll(0.01f);  // nothing new: the poll clears the frame's key messages
  EXPECT_EQ(LastKey, 0);
  EXPECT_EQ(LastChar, 0);
  EXPECT_EQ(KeyEvent, 0);
}

TEST(Controllers, AScriptedKeyDownAlsoSendsItsVirtualKey) {
  ScriptedInput in("frame 1 keydown 0x49\nframe 2 keydown 0xC9\nframe 3 keydown 0x1D\nframe 4 keydown 0x3B\n");
  const int expected[] = {0x69, 0x21, 0x11, 0x70};  // numpad 9, Page Up, Ctrl, F1
  for (int vk : expected) {
    in.poll(0.01f);
    EXPECT_EQ(LastKey, vk);
  }
  // No key-up came, so Ctrl is still held in the window's key state.
  EXPECT_TRUE(plat_window_key_held(PLAT_VK_CONTROL));
}

TEST(Controllers, MouseMotionIsPerPollAndButtonsAreBits) {
  ScriptedInput in("frame 1 mouse 5 -3\nframe 1 mouse 2 0\nframe 1 button 1 down\nframe 1 button 4 down\n"
                   "frame 2 button 1 up\n");
  in.poll(0.01f);
  // Motion adds up within a frame, 5 + 2, and button n sets bit 1 << (n - 1), so buttons 1 and 4
  // give 0x9.
  EXPECT_EQ(Controller.MouseDX, 7);
  EXPECT_EQ(Controller.MouseDY, -3);
  EXPECT_EQ(Controller.MouseButtons, 0x9u);
  in.poll(0.01f);
  // The next poll starts the deltas at zero; only button 1 was let go.
  EXPECT_EQ(Controller.MouseDX, 0);
  EXPECT_EQ(Controller.MouseDY, 0);
  EXPECT_EQ(Controller.MouseButtons, 0x8u);
}

struct PedalCase {
  int raw;
  float accel, brake;
};

// Axis y is the combined pedal: below 32768 it gives the accelerator (32768 - raw) / 32768, above
// it the brake (raw - 32768) / 32768, so 65535 gives 32767 / 32768; axis x at 0 steers to -1 on
// the same scale.
TEST(Controllers, ScriptedWheelDrivesTheAxesWithTheCombinedPedalSplit) {
  const PedalCase cases[] = {
      {0, 1.0f, 0.0f},
      {16384, 0.5f, 0.0f},
      {32768, 0.0f, 0.0f},
      {65535, 0.0f, 0.999969482421875f},
  };
  for (const PedalCase& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string script = "frame 1 axis y " + std::to_string(c.raw) + "\nframe 1 axis x 0\n";
    ScriptedInput in(script.c_str());
    // A script that moves an axis adds a third device, the scripted wheel, and starts in
    // controller mode.
    ASSERT_EQ(Controller.DeviceCount, 3);
    EXPECT_STREQ(Controller.DeviceList[2].product_name, "Scripted Wheel");
    EXPECT_EQ(Controller.InputMode, INPUT_MODE_CONTROLLER);
    in.poll(0.01f);
    EXPECT_EQ(Controller.AccelAxis, c.accel);
    EXPECT_EQ(Controller.BrakeAxis, c.brake);
    EXPECT_EQ(Controller.SteerAxis, -1.0f);
  }
}

TEST(Controllers, InControllerModeTheArrowsDoNotDriveAndF5IsRaised) {
  ScriptedInput in("frame 1 axis x 65535\nframe 1 keydown 0xCB\nframe 1 keydown 0x3F\n");
  in.poll(0.2f);
  // 65535 on axis x maps to 32767 / 32768, and the left arrow does not move it.
  EXPECT_EQ(Controller.SteerAxis, 0.999969482421875f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_F5);
  toggle_input_mode();  // the F5 command
  in.poll(0.2f);
  // After the toggle the arrow steps at 8 per second, 1.6 in this 0.2 s poll, from the wheel's
  // last value.
  EXPECT_FLOAT_EQ(Controller.SteerAxis, 0.999969482421875f - 1.6f);  // the keyboard took over: one step toward -1
}

TEST(Controllers, TheSliderProgramReadsThePedalFromTheFirstSlider) {
  // The third argument selects the slider program: the pedal comes from the slider, so axis y at
  // full brake is ignored and slider 0 gives full accelerator.
  ScriptedInput in("frame 1 axis y 65535\nframe 1 axis slider 0\n", PLAT_BACKEND_HEADLESS, true);
  EXPECT_EQ(PedalAxis, PLAT_JOY_SLIDER);
  in.poll(0.01f);
  EXPECT_EQ(Controller.AccelAxis, 1.0f);
  EXPECT_EQ(Controller.BrakeAxis, 0.0f);
}

TEST(Controllers, ConfigIniCanNameThePedalAxis) {
  TempDir dir;
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  const struct {
    const char* ini;
    int32_t axis;
  } cases[] = {
      {"[Controller]\r\nPedalAxis=2\r\n", 2},
      {"[Controller]\r\nPedalAxis=8\r\n", PLAT_JOY_Y},   // out of range: the program's own axis
      {"[Controller]\r\nPedalAxis=-1\r\n", PLAT_JOY_Y},
      {"", PLAT_JOY_Y},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // Config.ini is read from the current folder, which is why the test first switches into the
    // temporary one.
    dir.write("Config.ini", c.ini);
    ScriptedInput in("frame 1 axis z 0\n");
    EXPECT_EQ(PedalAxis, c.axis);
    in.poll(0.01f);
    // The script moves only axis z to 0, which reads as full accelerator only when PedalAxis is 2.
    EXPECT_EQ(Controller.AccelAxis, c.axis == 2 ? 1.0f : 0.0f);
  }
  // Puts the working folder back for the tests that follow.
  std::filesystem::current_path(old);
}

TEST(Controllers, EventsByVirtualTimeArriveAtTheirMillisecond) {
  ScriptedInput in("ms 25 keydown 0x01\n");
  // The event is due at 25 ms of virtual time, so after 20 ms the poll still sees nothing.
  plat_clock_advance(20);
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, 0u);
  plat_clock_advance(5);
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_ESCAPE);
}

TEST(Controllers, KeysHeldBeforeStartUpAreHeldAtTheFirstPoll) {
  // A frame 0 event is in place at the first poll, which reports the key both as held and as newly
  // pressed.
  ScriptedInput in("frame 0 keydown 0x01\n");
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_ESCAPE);
  EXPECT_EQ(keys_pressed(), KEY_FLAG_ESCAPE);
}

}  // namespace
