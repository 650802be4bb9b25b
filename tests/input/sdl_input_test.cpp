// The sdl backend's real input path, without a display: SDL's offscreen video
// driver for the window (an OpenGL window needs a driver with OpenGL), SDL
// events pushed as the window system would send them, and SDL's virtual wheel
// as the game controller.
#include "platform/sdl/sdl_window.h"
#include "support/scripted_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class SdlInput : public ::testing::Test {
 protected:
  int wheel_index = -1;
  SDL_Joystick* wheel = nullptr;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Video and the OpenGL library stay loaded for the whole test program:
    // unloading Mesa's driver leaves its allocations behind as leaks.
    static bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(video) << SDL_GetError();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    if (wheel) SDL_JoystickClose(wheel);
    if (wheel_index >= 0) SDL_JoystickDetachVirtual(wheel_index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  // A wheel with eight axes (X, Y, Z, Rx, Ry, Rz, two sliders) and four buttons.
  void attach_wheel() {
    wheel_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 8, 4, 0);
    ASSERT_GE(wheel_index, 0) << SDL_GetError();
    wheel = SDL_JoystickOpen(wheel_index);
    ASSERT_NE(wheel, nullptr);
  }
  void set_axis(int axis, int raw) {
    SDL_JoystickSetVirtualAxis(wheel, axis, Sint16(raw - 32768));
    SDL_JoystickUpdate();
  }
};

void push_key(SDL_Scancode scancode, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
}

void push_window_event(Uint8 event) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

TEST_F(SdlInput, TheVirtualWheelIsListedOpenedAndReadWithThePedalSplit) {
  attach_wheel();
  ScriptedInput in("", PLAT_BACKEND_SDL);
  ASSERT_NE(sdl_window_handle(), nullptr);
  ASSERT_EQ(Controller.DeviceCount, 3);
  EXPECT_EQ(Controller.DeviceList[2].dev_type & 0xFF, PLAT_DEVICE_DRIVING);
  EXPECT_EQ(Controller.InputMode, INPUT_MODE_CONTROLLER);

  const struct {
    int raw;
    float accel, brake;
  } cases[] = {{0, 1.0f, 0.0f}, {32768, 0.0f, 0.0f}, {65535, 0.0f, 0.999969482421875f}, {24576, 0.25f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    set_axis(1, c.raw);
    set_axis(0, 65535 - c.raw);
    in.poll(0.01f);
    EXPECT_EQ(Controller.AccelAxis, c.accel);
    EXPECT_EQ(Controller.BrakeAxis, c.brake);
    EXPECT_EQ(Controller.SteerAxis, float(65535 - c.raw - 32768) * 3.0517578125e-05f);
  }
}

TEST_F(SdlInput, AVirtualFlightStickNextToAVirtualWheelLeavesTheWheelDriving) {
  int stick_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8, 1);
  ASSERT_GE(stick_index, 0) << SDL_GetError();
  attach_wheel();
  {
    ScriptedInput in("", PLAT_BACKEND_SDL);
    ASSERT_EQ(Controller.DeviceCount, 4);
    EXPECT_EQ(Controller.DeviceList[2].dev_type & 0xFF, PLAT_DEVICE_FLIGHT);
    EXPECT_EQ(Controller.DeviceList[2].axis_count, 4);
    EXPECT_EQ(Controller.DeviceList[3].dev_type & 0xFF, PLAT_DEVICE_DRIVING);
    EXPECT_EQ(Controller.DeviceList[3].axis_count, 8);
    EXPECT_EQ(Controller.InputMode, INPUT_MODE_CONTROLLER);
    set_axis(0, 0);  // the wheel full left
    in.poll(0.01f);
    EXPECT_EQ(Controller.SteerAxis, -1.0f);
  }
  SDL_JoystickDetachVirtual(stick_index);
  wheel_index--;  // the wheel moved up into the stick's place
}

TEST_F(SdlInput, TheSliderProgramReadsSdlAxisSix) {
  attach_wheel();
  ScriptedInput in("", PLAT_BACKEND_SDL, true);
  set_axis(1, 65535);
  set_axis(6, 0);
  in.poll(0.01f);
  EXPECT_EQ(Controller.AccelAxis, 1.0f);
  EXPECT_EQ(Controller.BrakeAxis, 0.0f);
}

TEST_F(SdlInput, KeysFromTheWindowSystemAndFromTheScriptMeetInOneKeyboardState) {
  ScriptedInput in("frame 1 keydown 0x19\n", PLAT_BACKEND_SDL);
  ASSERT_EQ(Controller.DeviceCount, 2);
  push_key(SDL_SCANCODE_ESCAPE, true);
  push_key(SDL_SCANCODE_KP_5, true);
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_ESCAPE | KEY_FLAG_P);
  EXPECT_EQ(LastKey, 'P');  // one pump takes the window system's events first, then the script's
  EXPECT_EQ(LastChar, 0x1B);  // Escape types its control character
  push_key(SDL_SCANCODE_ESCAPE, false);
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_P);
  EXPECT_EQ(keys_released(), KEY_FLAG_ESCAPE);
}

TEST_F(SdlInput, TypedTextBecomesCharacterMessages) {
  ScriptedInput in("", PLAT_BACKEND_SDL);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  strcpy(e.text.text, "m\xC3\xA4");  // 'm', then a-umlaut (0xE4 in Windows-1252)
  SDL_PushEvent(&e);
  in.poll(0.01f);
  EXPECT_EQ(LastChar, 0xE4);
  EXPECT_EQ(KeyEvent, 1);
}

TEST_F(SdlInput, CloseRequestsChangeNothing) {
  ScriptedInput in("", PLAT_BACKEND_SDL);
  SDL_Event quit;
  memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  in.poll(0.01f);
  EXPECT_NE(sdl_window_handle(), nullptr);
  EXPECT_EQ(KeyEvent, 0);
  EXPECT_EQ(Controller.KeyFlags, 0u);
}

TEST_F(SdlInput, AfterAFocusLossTheDevicesAreAcquiredAgainAndRead) {
  attach_wheel();
  ScriptedInput in("", PLAT_BACKEND_SDL);
  push_key(SDL_SCANCODE_LSHIFT, true);
  in.poll(0.01f);
  ASSERT_EQ(Controller.KeyFlags, KEY_FLAG_SHIFT);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  set_axis(1, 0);
  in.poll(0.01f);
  EXPECT_EQ(Controller.KeyFlags, KEY_FLAG_SHIFT);
  EXPECT_EQ(Controller.AccelAxis, 1.0f);
}

TEST_F(SdlInput, MouseMotionAndButtonsFromTheWindowSystem) {
  ScriptedInput in("", PLAT_BACKEND_SDL);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = -4;
  e.motion.yrel = 9;
  SDL_PushEvent(&e);
  memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&e);
  in.poll(0.01f);
  EXPECT_EQ(Controller.MouseDX, -4);
  EXPECT_EQ(Controller.MouseDY, 9);
  EXPECT_EQ(Controller.MouseButtons, 0x2u);
}

}  // namespace
