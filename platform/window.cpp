// The window common to both backends: the class table, taking the queued
// messages (window_queue.h) with Windows' paint rule after taking in what was
// delivered so far (input_pump), the key-held table behind
// plat_window_key_held, and the calls to the backend's window.
#include "platform/plat_window.h"

#include "platform/backend_ops.h"
#include "platform/input_pump.h"
#include "platform/window_queue.h"

#include <cstring>

// A registered class: the name, cut to 63 characters plus its terminator, and the procedure that
// plat_window_create looks up by that name and that dispatch then calls.
struct WindowClass {
  char name[64];
  PlatWindowProc proc;
};

// At most eight classes can be registered; the ninth registration returns false.
const int ClassLimit = 8;
static WindowClass Classes[ClassLimit];
static int ClassCount = 0;  // never above ClassLimit

// Indexed by the low byte of a key message's wparam; set and cleared as key messages are taken,
// and emptied when the window is made or destroyed.
static bool KeyHeld[256];
// When on, plat_window_paint_fill still clears the pending paint but leaves the window's contents
// alone.
static bool PaintedByDevice = false;
static bool Windowed = false;

// Refuses a null or empty name, a null procedure, a name already registered, and a full table.
bool plat_window_register_class(const char* class_name, PlatWindowProc proc) {
  if (!class_name || !class_name[0] || !proc) return false;
  for (int i = 0; i < ClassCount && i < ClassLimit; i++)
    if (strcmp(Classes[i].name, class_name) == 0) return false;
  if (ClassCount >= ClassLimit) return false;
  WindowClass& c = Classes[ClassCount++];
  strncpy(c.name, class_name, sizeof c.name - 1);
  c.name[sizeof c.name - 1] = 0;
  c.proc = proc;
  return true;
}

// Only one window can exist at a time. The new record starts hidden and not needing paint, and the
// queue is emptied so nothing from an earlier window reaches this one.
PlatWindow plat_window_create(const char* class_name, const char* title, int x, int y, int width, int height) {
  if (WindowExists || !class_name) return nullptr;
  PlatWindowProc proc = nullptr;
  for (int i = 0; i < ClassCount && i < ClassLimit; i++)
    if (strcmp(Classes[i].name, class_name) == 0) proc = Classes[i].proc;
  if (!proc) return nullptr;
  if (!backend_ops().window_create(title ? title : "", x, y, width, height)) return nullptr;
  TheWindow = PlatWindowRecord{proc, false, false};
  WindowExists = true;
  MessageQueue.clear();
  memset(KeyHeld, 0, sizeof KeyHeld);
  return &TheWindow;
}

// Showing marks the window for painting, so a paint message is due once the queue runs empty.
void plat_window_show(PlatWindow window) {
  if (!window || window != window_handle()) return;
  backend_ops().window_show();
  TheWindow.visible = true;
  TheWindow.needs_paint = true;
}

void plat_window_show_cursor(bool show) {
  backend_ops().window_show_cursor(show);
}

void plat_window_destroy(PlatWindow window) {
  if (!window || window != window_handle()) return;
  backend_ops().window_destroy();
  WindowExists = false;
  MessageQueue.clear();
  memset(KeyHeld, 0, sizeof KeyHeld);
}

static bool paint_due() { return WindowExists && TheWindow.visible && TheWindow.needs_paint; }

bool plat_window_peek_message() {
  input_pump();
  return !MessageQueue.empty() || paint_due();
}

// Queued messages always come before the paint message, which is made up only when the queue is
// still empty after a pump. The key table changes as messages are taken, not as they are
// dispatched.
bool plat_window_get_message(PlatMessage* out) {
  if (MessageQueue.empty()) input_pump();
  if (!MessageQueue.empty()) {
    *out = MessageQueue.front();
    MessageQueue.pop_front();
    // The low byte only: a wparam of 0x141 sets entry 0x41.
    int vk = int(out->wparam & 0xFF);
    if (out->message == PLAT_WM_KEYDOWN || out->message == PLAT_WM_SYSKEYDOWN) KeyHeld[vk] = true;
    if (out->message == PLAT_WM_KEYUP || out->message == PLAT_WM_SYSKEYUP) KeyHeld[vk] = false;
    return true;
  }
  if (paint_due()) {
    // The paint message stays due until the window is painted.
    *out = PlatMessage{window_handle(), PLAT_WM_PAINT, 0, 0};
    return true;
  }
  *out = PlatMessage{nullptr, 0, 0, 0};
  return false;
}

intptr_t plat_window_dispatch_message(const PlatMessage* msg) {
  if (!msg || !msg->window || msg->window != window_handle()) return 0;
  return TheWindow.proc(msg->window, msg->message, msg->wparam, msg->lparam);
}

// Only this call or plat_window_paint_fill clears a due paint; otherwise every later call with an
// empty queue returns PLAT_WM_PAINT again.
intptr_t plat_window_default_proc(PlatWindow window, uint32_t message, uintptr_t, intptr_t) {
  if (message == PLAT_WM_PAINT && window && window == window_handle()) TheWindow.needs_paint = false;
  return 0;
}

// Only the low 24 bits reach the backend: 0x01FF8000 fills with 0xFF8000.
void plat_window_paint_fill(PlatWindow window, uint32_t colorref) {
  if (!window || window != window_handle()) return;
  TheWindow.needs_paint = false;
  if (PaintedByDevice) return;
  backend_ops().window_fill(colorref & 0xFFFFFFu);
}

void plat_window_set_painted_by_device(bool on) { PaintedByDevice = on; }

bool plat_window_key_held(int vk) { return vk >= 0 && vk < 256 && KeyHeld[vk]; }

void plat_window_set_windowed(bool on) { Windowed = on; }
bool plat_window_windowed() { return Windowed; }
