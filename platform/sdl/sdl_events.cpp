// SDL events into the input funnel and the window's message queue: keys by
// scancode (device state and key messages), typed text as character
// messages, mouse motion and buttons, the open joystick's axes and buttons,
// joysticks plugged in and unplugged, close requests, exposure and focus loss.
#include "platform/input_funnel.h"
#include "platform/plat_window.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

// Control characters that Windows' key translation types for these keys;
// SDL's text input reports printable text only.
static int control_char(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    default: return 0;
  }
}

// Typed text (UTF-8) as character messages in the Windows-1252 code page:
// ASCII and the Latin-1 range map to themselves, other characters are dropped.
static void text_input(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t code;
    int extra;
    if (*p < 0x80) code = *p, extra = 0;
    else if ((*p & 0xE0) == 0xC0) code = *p & 0x1F, extra = 1;
    else if ((*p & 0xF0) == 0xE0) code = *p & 0x0F, extra = 2;
    else if ((*p & 0xF8) == 0xF0) code = *p & 0x07, extra = 3;
    else {
      p++;
      continue;
    }
    p++;
    bool valid = true;
    for (int i = 0; i < extra; i++) {
      if ((*p & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = code << 6 | (*p++ & 0x3F);
    }
    if (valid && (code < 0x80 || (code >= 0xA0 && code <= 0xFF))) funnel_message(PLAT_WM_CHAR, code, 1);
  }
}

// DirectInput's mouse buttons: left, right, middle, first extra button.
static int mouse_button_index(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

static void handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int dik = sdl_dik_from_scancode(e.key.keysym.scancode);
      bool down = e.type == SDL_KEYDOWN;
      if (dik) funnel_key(dik, down, e.key.repeat != 0);
      int c = control_char(e.key.keysym.scancode);
      if (down && c && !(e.key.keysym.mod & KMOD_ALT)) funnel_message(PLAT_WM_CHAR, uintptr_t(c), 1);
      break;
    }
    case SDL_TEXTINPUT: text_input(e.text.text); break;
    case SDL_MOUSEMOTION: funnel_mouse_motion(e.motion.xrel, e.motion.yrel); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: funnel_mouse_button(mouse_button_index(e.button.button), e.type == SDL_MOUSEBUTTONDOWN); break;
    case SDL_JOYAXISMOTION:
      if (e.jaxis.which == sdl_joystick_instance()) funnel_axis(e.jaxis.axis, int32_t(e.jaxis.value) + 32768);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (e.jbutton.which == sdl_joystick_instance()) funnel_joy_button(e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      break;
    case SDL_JOYDEVICEADDED: funnel_device_arrived(); break;
    case SDL_JOYDEVICEREMOVED: funnel_device_removed(e.jdevice.which == sdl_joystick_instance()); break;
    case SDL_QUIT: funnel_message(PLAT_WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: funnel_message(PLAT_WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED: funnel_invalidate(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: funnel_focus_lost(); break;
        default: break;
      }
      break;
    default: break;
  }
}

void sdl_pump_events() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_PumpEvents();
  // Only what has arrived by now: events that come in meanwhile wait for the next pump.
  SDL_Event events[64];
  int n;
  while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
    for (int i = 0; i < n; i++) handle_event(events[i]);
}
