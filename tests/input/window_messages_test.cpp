// The window procedure's key state, ignored close requests, painting, and
// the pump's one-message-at-a-time rule, on the headless backend.
#include "platform/headless/headless_backend.h"
#include "support/scripted_input.h"

#include <gtest/gtest.h>

namespace {

// Only the low eight bits of wparam are kept, read as a signed byte: 0xBB becomes 187 - 256 = -69,
// 0x1FF becomes -1, and 0x3521 becomes 0x21. Each key-down counts as one key event.
TEST(WindowProc, KeyDownTakesTheLowEightBitsSignExtended) {
  const struct {
    uintptr_t wparam;
    int32_t last_key;
  } cases[] = {{0x60, 0x60}, {0x1B, 0x1B}, {0xBB, -69}, {0xFF, -1}, {0x1FF, -1}, {0x3521, 0x21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wparam);
    LastKey = 0;
    KeyEvent = 0;
    main_window_proc(nullptr, PLAT_WM_KEYDOWN, c.wparam, 1);
    EXPECT_EQ(LastKey, c.last_key);
    EXPECT_EQ(KeyEvent, 1);
  }
}

// Characters keep the low eight bits, but unlike key-downs they are not sign-extended, so 0x1E9
// gives 0xE9.
TEST(WindowProc, CharacterTakesTheLowEightBits) {
  LastChar = 0;
  KeyEvent = 0;
  main_window_proc(nullptr, PLAT_WM_CHAR, 0x1E9, 1);
  EXPECT_EQ(LastChar, 0xE9);
  EXPECT_EQ(KeyEvent, 1);
}

TEST(WindowProc, CloseAndOtherMessagesLeaveTheKeyStateAlone) {
  LastKey = 5;
  LastChar = 6;
  KeyEvent = 0;
  EXPECT_EQ(main_window_proc(nullptr, PLAT_WM_CLOSE, 0, 0), 0);
  main_window_proc(nullptr, PLAT_WM_KEYUP, 0x41, 0);
  main_window_proc(nullptr, PLAT_WM_SYSKEYDOWN, 0x79, 0);  // F10 is a system key: not a key-down
  EXPECT_EQ(LastKey, 5);
  EXPECT_EQ(LastChar, 6);
  EXPECT_EQ(KeyEvent, 0);
}

// Once the painting is done, the pump has nothing left to handle and returns false.
TEST(WindowProc, AShownWindowIsPaintedOnceInTheBackgroundColour) {
  ScriptedInput in("");  // creates, shows and drains
  EXPECT_EQ(headless_window_last_fill(), 0x202040u);
  EXPECT_FALSE(pump_one_message());  // painted: no further paint message
}

// The pump returns true for each message it handles, close requests included. The window stays
// open afterwards.
TEST(WindowProc, ThePumpHandlesOneMessageAtATimeAndCloseDoesNotEndAnything) {
  ScriptedInput in("frame 1 close\nframe 1 char x\nframe 1 close\n");
  plat_input_begin_frame();
  EXPECT_TRUE(pump_one_message());  // close
  EXPECT_EQ(KeyEvent, 0);
  EXPECT_TRUE(pump_one_message());  // the character
  EXPECT_EQ(LastChar, 'x');
  EXPECT_TRUE(pump_one_message());  // close
  EXPECT_FALSE(pump_one_message());
  EXPECT_NE(in.window, nullptr);
}

TEST(WindowProc, ControlHeldFollowsTheKeyMessages) {
  ScriptedInput in("frame 1 keydown 0x9D\nframe 2 keyup 0x9D\n");  // right Ctrl
  in.poll(0.01f);
  EXPECT_TRUE(plat_window_key_held(PLAT_VK_CONTROL));
  in.poll(0.01f);
  EXPECT_FALSE(plat_window_key_held(PLAT_VK_CONTROL));
}

// While Alt (0x38) is held, F4 arrives as a system key. F10 is a system key even after Alt is
// released, so LastKey stays 0.
TEST(WindowProc, AltMakesKeysSystemKeysThatDoNotSetLastKey) {
  ScriptedInput in("frame 1 keydown 0x38\nframe 1 keydown 0x3E\nframe 2 keyup 0x38\nframe 2 keydown 0x44\n");
  in.poll(0.01f);  // Alt+F4
  EXPECT_EQ(LastKey, 0);
  EXPECT_EQ(KeyEvent, 0);
  in.poll(0.01f);  // F10
  EXPECT_EQ(LastKey, 0);
}

}  // namespace
