// Window procedure and message pump: key messages become the frame's key state.
#include "input/window_messages.h"

int32_t LastKey = 0;
uint8_t LastChar = 0;
uint8_t KeyEvent = 0;

// Windows colour value 0x00BBGGRR: red 64, green 32, blue 32.
static const uint32_t BackgroundColour = 0x202040;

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
      return plat_window_default_proc(window, message, wparam, lparam);
    case PLAT_WM_CHAR:
      LastChar = uint8_t(wparam);
      KeyEvent = 1;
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
