// The program's one window and its message queue, with the meanings of the
// Windows messages the program relies on: key-down with Windows virtual-key
// codes, character, close and paint. Messages are handled one at a time by
// the window procedure of the window's class, only when the program pumps.
#pragma once
#include <cstddef>
#include <cstdint>

typedef struct PlatWindowRecord* PlatWindow;  // nullptr: no window

// Message numbers (the Windows values).
enum : uint32_t {
  PLAT_WM_PAINT = 0x000F,
  PLAT_WM_CLOSE = 0x0010,
  PLAT_WM_KEYDOWN = 0x0100,     // wparam: virtual-key code
  PLAT_WM_KEYUP = 0x0101,       // wparam: virtual-key code
  PLAT_WM_CHAR = 0x0102,        // wparam: character code (Windows-1252)
  PLAT_WM_SYSKEYDOWN = 0x0104,  // F10, Alt and keys pressed while Alt is held
  PLAT_WM_SYSKEYUP = 0x0105,
};

// Windows virtual-key codes the program names. Letters and digits are their
// upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
enum : int {
  PLAT_VK_BACK = 0x08,
  PLAT_VK_TAB = 0x09,
  PLAT_VK_RETURN = 0x0D,
  PLAT_VK_SHIFT = 0x10,
  PLAT_VK_CONTROL = 0x11,
  PLAT_VK_MENU = 0x12,  // Alt
  PLAT_VK_ESCAPE = 0x1B,
  PLAT_VK_PRIOR = 0x21,  // Page Up
  PLAT_VK_NEXT = 0x22,   // Page Down
  PLAT_VK_LEFT = 0x25,
  PLAT_VK_UP = 0x26,
  PLAT_VK_RIGHT = 0x27,
  PLAT_VK_DOWN = 0x28,
  PLAT_VK_NUMPAD0 = 0x60,  // numpad digits 0x60 ... 0x69
  PLAT_VK_F1 = 0x70,       // F1 ... F12 = 0x70 ... 0x7B
  PLAT_VK_F10 = 0x79,
};

struct PlatMessage {
  PlatWindow window;  // the window the message is for
  uint32_t message;   // PLAT_WM_...
  uintptr_t wparam;
  intptr_t lparam;  // key messages: repeat count 1, scan code in bits 16-23, extended key bit 24,
                    // previous state bit 30 and transition bit 31 on key-up
};

typedef intptr_t (*PlatWindowProc)(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Remembers the window procedure of a class name (up to 63 characters); false
// when the name is empty or the class table is full.
bool plat_window_register_class(const char* class_name, PlatWindowProc proc);

// Creates the window of a registered class, hidden, borderless, at (x, y) with
// the given size. The sdl backend makes a real SDL window (see
// platform/sdl/sdl_window.h); the headless backend keeps only the record.
// Returns nullptr when the class is unknown, a window exists already or the
// system cannot make one.
PlatWindow plat_window_create(const char* class_name, const char* title, int x, int y, int width, int height);
// Shows the window; a shown window gets a paint message.
void plat_window_show(PlatWindow window);
// Shows or hides the mouse cursor over the window.
void plat_window_show_cursor(bool show);
// Destroys the window and drops its queued messages.
void plat_window_destroy(PlatWindow window);

// The message queue. Pumping takes in what the window system and the input
// script have delivered so far. A paint message comes only when nothing else
// is queued and the window needs painting, as on Windows.
// True when a message is waiting; removes nothing.
bool plat_window_peek_message();
// Removes the next message into out; false (out cleared) when none is waiting.
// Never waits.
bool plat_window_get_message(PlatMessage* out);
// Calls the window procedure of the message's window; 0 when it has none.
intptr_t plat_window_dispatch_message(const PlatMessage* msg);
// Default handling: a paint message marks the window painted; others need
// nothing. Returns 0.
intptr_t plat_window_default_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Painting inside a paint message: fills the whole window with a Windows
// colour value 0x00BBGGRR and marks the window painted. Nothing is drawn
// while a graphics device paints the window.
void plat_window_paint_fill(PlatWindow window, uint32_t colorref);
// The graphics device calls this with true once it draws into the window and
// with false when it is released; painting then leaves the window alone.
void plat_window_set_painted_by_device(bool on);

// Whether a key is held according to the key messages fetched so far (the
// meaning of GetKeyState's high bit); vk is a virtual-key code 0 ... 255.
bool plat_window_key_held(int vk);

// Development option: the graphics device keeps the window at its size
// instead of turning it full screen.
void plat_window_set_windowed(bool on);
bool plat_window_windowed();
