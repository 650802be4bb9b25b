// Window procedure and message pump: key messages become the frame's key state.
#include "input/window_messages.h"

int32_t LastKey = 0;
uint8_t LastChar = 0;
uint8_t KeyEvent = 0;
KeyMessage FrameKeys[MaxFrameKeys];
int32_t FrameKeyCount = 0;

// Windows colour value 0x00BBGGRR: red 64, green 32, blue 32.
static const uint32_t BackgroundColour = 0x202040;

void clear_frame_keys() {
  LastKey = 0;
  LastChar = 0;
  KeyEvent = 0;
  FrameKeyCount = 0;
}

// Bit 30 of a key message's lparam: the key was already down.
static const intptr_t PreviousStateBit = intptr_t(1) << 30;

static void remember_key(bool is_char, int32_t code, bool repeat) {
  if (FrameKeyCount >= MaxFrameKeys) return;
  FrameKeys[FrameKeyCount++] = KeyMessage{is_char, code, plat_window_key_held(PLAT_VK_CONTROL), repeat};
}

intptr_t main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case PLAT_WM_PAINT:
      plat_window_paint_fill(window, BackgroundColour);
      return plat_window_default_proc(window, message, wparam, lparam);
    case PLAT_WM_CLOSE:
      // The window cannot be closed from outside; only the end of the drive ends the program.
      return 0;
    case PLAT_WM_KEYDOWN:
      LastKey = int32_t(int8_t(uint8_t(wparam)));
      KeyEvent = 1;
      remember_key(false, LastKey, (lparam & PreviousStateBit) != 0);
      return plat_window_default_proc(window, message, wparam, lparam);
    case PLAT_WM_CHAR:
      LastChar = uint8_t(wparam);
      KeyEvent = 1;
      remember_key(true, LastChar, false);
      return plat_window_default_proc(window, message, wparam, lparam);
    default:
      return plat_window_default_proc(window, message, wparam, lparam);
  }
}

// Characters arrive as messages of their own from the platform's text input,
// so there is no key translation step between fetching and dispatching.
bool pump_one_message() {
  if (!plat_window_peek_message()) return false;
  PlatMessage msg;
  plat_window_get_message(&msg);
  plat_window_dispatch_message(&msg);
  return true;
}
