// The input funnel: every key, character, mouse motion and button, controller
// axis and button, device arrival and removal, focus loss and paint request,
// from the window system (sdl backend) or the input script, changes the
// device state and the window's message queue here, and is written to the
// script recorder on the way.
#include "platform/input_funnel.h"

#include "platform/input_identity.h"
#include "platform/input_state.h"
#include "platform/keycodes.h"
#include "platform/plat_window.h"
#include "platform/script_recorder.h"
#include "platform/window_queue.h"

static const char* const AxisNames[PLAT_JOY_AXES] = {"x", "y", "z", "rx", "ry", "rz", "slider", "slider2"};

void funnel_key(int dik, bool down, bool repeat) {
  if (dik <= 0 || dik > 255) return;
  recorder_event("%s 0x%02X", down ? "keydown" : "keyup", unsigned(dik));
  bool alt_before = Keyboard[0x38] || Keyboard[0xB8];
  bool was_down = Keyboard[dik] != 0;
  Keyboard[dik] = down ? 0x80 : 0;
  int vk = vk_from_dik(dik);
  if (vk == 0) return;
  // As on Windows: F10, Alt itself and keys typed while Alt is held are system keys.
  bool system_key = vk == PLAT_VK_F10 || vk == PLAT_VK_MENU || alt_before;
  uint32_t lparam = 1u | uint32_t(dik & 0x7F) << 16;
  if (dik & 0x80) lparam |= 1u << 24;  // extended key
  if (alt_before) lparam |= 1u << 29;
  if (repeat || was_down || !down) lparam |= 1u << 30;  // the key was down before
  if (!down) lparam |= 1u << 31;
  uint32_t message = down ? (system_key ? PLAT_WM_SYSKEYDOWN : PLAT_WM_KEYDOWN)
                          : (system_key ? PLAT_WM_SYSKEYUP : PLAT_WM_KEYUP);
  funnel_message(message, uintptr_t(vk), intptr_t(lparam));
}

void funnel_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Key messages of keys come with their keys (funnel_key records
  // those); virtual-key messages alone through funnel_vkey.
  if (message == PLAT_WM_CHAR) recorder_event("char %u", unsigned(wparam & 0xFF));
  if (message == PLAT_WM_CLOSE) recorder_event("close");
  if (MessageQueue.size() >= MaxQueuedMessages) return;
  MessageQueue.push_back(PlatMessage{window_handle(), message, wparam, lparam});
}

void funnel_vkey(int vk) {
  if (vk <= 0 || vk > 255) return;
  recorder_event("vkey 0x%02X", unsigned(vk));
  funnel_message(PLAT_WM_KEYDOWN, uintptr_t(vk), 1);
}

void funnel_mouse_motion(int32_t dx, int32_t dy) {
  // Clamped far beyond any real motion so that the sums cannot overflow.
  const int64_t limit = int64_t(1) << 40;
  // A script line carries at most 1000000 in each direction.
  for (int64_t rx = dx, ry = dy; rx != 0 || ry != 0;) {
    int64_t cx = rx > 1000000 ? 1000000 : rx < -1000000 ? -1000000 : rx;
    int64_t cy = ry > 1000000 ? 1000000 : ry < -1000000 ? -1000000 : ry;
    recorder_event("mouse %lld %lld", static_cast<long long>(cx), static_cast<long long>(cy));
    rx -= cx;
    ry -= cy;
  }
  MouseDX += dx;
  MouseDY += dy;
  if (MouseDX > limit) MouseDX = limit;
  if (MouseDX < -limit) MouseDX = -limit;
  if (MouseDY > limit) MouseDY = limit;
  if (MouseDY < -limit) MouseDY = -limit;
}

void funnel_mouse_button(int index, bool down) {
  if (index < 0 || index >= 4) return;
  recorder_event("button %d %s", index + 1, down ? "down" : "up");
  MouseButtons[index] = down ? 0x80 : 0;
}

void funnel_axis(int index, int32_t raw) {
  if (index < 0 || index >= PLAT_JOY_AXES) return;
  JoyAxes[index] = raw < 0 ? 0 : raw > 65535 ? 65535 : raw;
  recorder_event("axis %s %d", AxisNames[index], int(JoyAxes[index]));
}

void funnel_joy_button(int index, bool down) {
  if (index >= 0 && index < 32) JoyButtons[index] = down ? 0x80 : 0;
}

void funnel_device_arrived() { DeviceChanges++; }

void funnel_device_removed(bool opened) {
  DeviceChanges++;
  if (!opened) return;
  recorder_event("unplug");
  ControllerUnplugged = true;
  input_state_centre_controller();
}

void funnel_scripted_controller_removed() {
  bool opened = false;
  for (const OpenDevice& d : OpenDevices) opened = opened || (d.used && d.kind == KIND_SCRIPTED_CONTROLLER);
  funnel_device_removed(opened);
}

void funnel_focus_lost() {
  for (OpenDevice& d : OpenDevices)
    if (d.used && d.acquired) {
      d.acquired = false;
      d.lost = true;
    }
}

void funnel_invalidate() {
  if (WindowExists && TheWindow.visible) TheWindow.needs_paint = true;
}
