// The window messages: the window procedure that turns key messages into the
// frame's key state, and the pump that handles one queued message.
#pragma once
#include "platform/plat_window.h"

#include <cstdint>

// Key messages of the current frame; the controller poll clears them just
// before it drains the message queue, so after the poll they hold the last
// key-down and the last character of this frame.
extern int32_t LastKey;   // virtual-key code: low 8 bits of the key-down's wparam, sign-extended
extern uint8_t LastChar;  // character code: low 8 bits of the character message's wparam
extern uint8_t KeyEvent;  // 1 when a key-down or a character arrived

// Every key-down and character message of the current frame in the order
// they arrived, cleared with the three above. The keyboard commands act on
// each of them, so keys typed (or auto-repeated) faster than the frame rate
// are not lost.
struct KeyMessage {
  bool is_char;    // true: a character message; false: a key-down
  int32_t code;    // as LastChar for a character, as LastKey for a key-down
  bool ctrl_held;  // Ctrl held as the message was handled (GetKeyState's high bit then)
  bool repeat;     // a key-down of a key already down (auto-repeat): the message's previous-state bit
};
const int32_t MaxFrameKeys = 64;  // further messages of a frame are dropped
extern KeyMessage FrameKeys[MaxFrameKeys];
extern int32_t FrameKeyCount;

// Forgets the frame's key messages (LastKey, LastChar, KeyEvent, FrameKeys).
void clear_frame_keys();

// Window procedure of the window class: key-down and character messages fill
// the key state, close requests are ignored, paint fills the window with
// colour 0x202040 (red 64, green 32, blue 32).
intptr_t main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Handles at most one queued message; true when it handled one.
bool pump_one_message();
