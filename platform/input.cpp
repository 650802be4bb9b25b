// Input devices common to both backends: the device state every input is
// funnelled into (keyboard bytes, mouse motion and buttons, the open game
// controller's axes and buttons), the device list and the open devices with
// their acquired state. The backend adds its game controllers.
#include "platform/plat_input.h"

#include "platform/input_funnel.h"
#include "platform/backend_ops.h"
#include "platform/plat_haptic.h"
#include "platform/plat_window.h"

#include <cstdio>
#include <cstring>

// Device kinds, kept in byte 0 of the instance identity; bytes 12 ... 15 hold
// a tag so that a foreign identity never matches.
enum : uint8_t { KIND_MOUSE = 1, KIND_KEYBOARD = 2, KIND_DEVICE_JOYSTICK = 3, KIND_SCRIPTED_CONTROLLER = 4 };
static const uint8_t IdentityTag[4] = {'d', 't', 'i', 'n'};

static const int32_t AxisCentre = 32768;

static uint8_t Keyboard[256];
static int64_t MouseDX = 0, MouseDY = 0;  // motion since the previous mouse read
static uint8_t MouseButtons[4];
static int32_t Axes[PLAT_JOY_AXES] = {AxisCentre, AxisCentre, AxisCentre, AxisCentre,
                                     AxisCentre, AxisCentre, AxisCentre, AxisCentre};
static uint8_t JoyButtons[32];

struct OpenDevice {
  bool used;
  uint8_t kind;
  bool acquired;
  bool lost;  // focus was lost while acquired; the next read says so once
};
static OpenDevice Devices[4];
static bool Created = false;

// The open game controller was unplugged: it reads as unplugged until a
// controller is opened again. Taken from the removal the pump delivered, not
// from asking the device, so that a recorded "unplug" replays in its frame.
static bool ControllerUnplugged = false;
// Game controllers plugged in or unplugged since the input system was created.
static uint32_t DeviceChanges = 0;

// Frames begun since the input system was last destroyed, and whether the
// current frame has taken in the window system's events.
static uint32_t InputFrame = 0;
static bool FramePumped = false;

static const char* const AxisNames[PLAT_JOY_AXES] = {"x", "y", "z", "rx", "ry", "rz", "slider", "slider2"};

static void rest_state() {
  memset(Keyboard, 0, sizeof Keyboard);
  MouseDX = MouseDY = 0;
  memset(MouseButtons, 0, sizeof MouseButtons);
  for (int32_t& a : Axes) a = AxisCentre;
  memset(JoyButtons, 0, sizeof JoyButtons);
}

bool plat_input_create(char* error_name, size_t size) {
  if (error_name && size) error_name[0] = 0;
  if (Created) plat_input_destroy();
  // Keys already held (delivered before start-up) stay held.
  if (!backend_ops().input_create(error_name, size)) return false;
  memset(Devices, 0, sizeof Devices);
  Created = true;
  return true;
}

void plat_input_destroy() {
  if (!Created) return;
  for (int i = 0; i < int(sizeof Devices / sizeof Devices[0]); i++) plat_input_close(i);
  backend_ops().input_destroy();
  rest_state();
  Created = false;
  ControllerUnplugged = false;
  DeviceChanges = 0;
  InputFrame = 0;
  FramePumped = false;
}

static void make_instance(PlatDeviceInstance* d, uint8_t kind, uint32_t type, const char* name) {
  memset(d, 0, sizeof *d);
  d->instance_guid[0] = kind;
  memcpy(d->instance_guid + 12, IdentityTag, 4);
  d->dev_type = type;
  snprintf(d->instance_name, sizeof d->instance_name, "%s", name);
  snprintf(d->product_name, sizeof d->product_name, "%s", name);
}

int plat_input_enum_devices(PlatDeviceInstance* out, int max) {
  if (!Created || !out || max <= 0) return 0;
  int n = 0;
  make_instance(&out[n++], KIND_MOUSE, PLAT_DEVICE_MOUSE, "Mouse");
  if (n < max) make_instance(&out[n++], KIND_KEYBOARD, PLAT_DEVICE_KEYBOARD, "Keyboard");
  if (n < max) n += backend_ops().enum_joysticks(out + n, max - n);
  if (n < max && script_moves_controller() && script_controller_plugged()) {
    make_instance(&out[n], KIND_SCRIPTED_CONTROLLER, PLAT_DEVICE_DRIVING, "Scripted Wheel");
    out[n].haptic_effects = haptic_recorder_effects();
    out[n++].axis_count = PLAT_JOY_AXES;
  }
  return n;
}

static bool valid_identity(const uint8_t guid[16]) { return memcmp(guid + 12, IdentityTag, 4) == 0; }

bool funnel_scripted_identity(const uint8_t instance_guid[16]) {
  return valid_identity(instance_guid) && instance_guid[0] == KIND_SCRIPTED_CONTROLLER;
}

static bool is_controller(uint8_t kind) { return kind == KIND_DEVICE_JOYSTICK || kind == KIND_SCRIPTED_CONTROLLER; }

PlatInputDevice plat_input_open(const uint8_t instance_guid[16]) {
  if (!Created || !instance_guid || !valid_identity(instance_guid)) return -1;
  uint8_t kind = instance_guid[0];
  if (kind < KIND_MOUSE || kind > KIND_SCRIPTED_CONTROLLER) return -1;
  int slot = -1;
  for (int i = 0; i < int(sizeof Devices / sizeof Devices[0]); i++) {
    if (Devices[i].used && (Devices[i].kind == kind || (is_controller(kind) && is_controller(Devices[i].kind))))
      return -1;  // one device of a kind; the controller state serves one controller
    if (!Devices[i].used && slot < 0) slot = i;
  }
  if (slot < 0) return -1;
  if (kind == KIND_SCRIPTED_CONTROLLER && !script_controller_plugged()) return -1;
  // A real controller starts from where its axes stand now; the scripted one
  // keeps what the script has set so far.
  if (kind == KIND_DEVICE_JOYSTICK) {
    for (int32_t& a : Axes) a = AxisCentre;
    memset(JoyButtons, 0, sizeof JoyButtons);
    if (!backend_ops().open_joystick(instance_guid)) return -1;
  }
  if (is_controller(kind)) {
    // Opened at start-up: recorded as there from the start. Opened later: it
    // was plugged in again, and the replay plugs the scripted one in (the
    // axes the opening read replay in the same frame).
    recorder_event(InputFrame == 0 ? "controller" : "plug");
    ControllerUnplugged = false;
  }
  Devices[slot] = OpenDevice{true, kind, false, false};
  return slot;
}

static OpenDevice* device_at(PlatInputDevice device) {
  if (device < 0 || device >= int(sizeof Devices / sizeof Devices[0]) || !Devices[device].used) return nullptr;
  return &Devices[device];
}

void plat_input_close(PlatInputDevice device) {
  OpenDevice* d = device_at(device);
  if (!d) return;
  // A controller's force feedback goes before the controller.
  if (is_controller(d->kind)) plat_haptic_close();
  if (d->kind == KIND_DEVICE_JOYSTICK) backend_ops().close_joystick();
  *d = OpenDevice{};
}

uint32_t plat_input_acquire(PlatInputDevice device) {
  OpenDevice* d = device_at(device);
  if (!d) return PLAT_INPUT_INVALID;
  if (is_controller(d->kind) && ControllerUnplugged) return PLAT_INPUT_UNPLUGGED;
  if (d->kind == KIND_MOUSE && !d->acquired) MouseDX = MouseDY = 0;
  d->acquired = true;
  d->lost = false;
  return PLAT_INPUT_OK;
}

uint32_t plat_input_unacquire(PlatInputDevice device) {
  OpenDevice* d = device_at(device);
  if (!d) return PLAT_INPUT_INVALID;
  d->acquired = false;
  d->lost = false;
  return PLAT_INPUT_OK;
}

uint32_t plat_input_poll(PlatInputDevice device) {
  OpenDevice* d = device_at(device);
  if (!d) return PLAT_INPUT_INVALID;
  funnel_pump();
  return PLAT_INPUT_OK;
}

// Takes in pending input, then tells whether the device may be read.
static uint32_t readable(PlatInputDevice device, uint8_t kind) {
  OpenDevice* d = device_at(device);
  if (!d || (d->kind != kind && !(is_controller(kind) && is_controller(d->kind)))) return PLAT_INPUT_INVALID;
  funnel_pump();
  if (d->lost) return PLAT_INPUT_LOST;
  if (!d->acquired) return PLAT_INPUT_NOT_ACQUIRED;
  if (is_controller(d->kind) && ControllerUnplugged) {
    d->acquired = false;
    return PLAT_INPUT_UNPLUGGED;
  }
  return PLAT_INPUT_OK;
}

uint32_t plat_input_read_keyboard(PlatInputDevice device, uint8_t state[256]) {
  uint32_t r = readable(device, KIND_KEYBOARD);
  if (r == PLAT_INPUT_OK) memcpy(state, Keyboard, 256);
  return r;
}

static int32_t clamp_motion(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

uint32_t plat_input_read_mouse(PlatInputDevice device, PlatMouseState* out) {
  uint32_t r = readable(device, KIND_MOUSE);
  if (r != PLAT_INPUT_OK) return r;
  out->dx = clamp_motion(MouseDX);
  out->dy = clamp_motion(MouseDY);
  MouseDX = MouseDY = 0;
  memcpy(out->buttons, MouseButtons, sizeof out->buttons);
  return r;
}

uint32_t plat_input_read_joystick(PlatInputDevice device, PlatJoystickState* out) {
  uint32_t r = readable(device, KIND_SCRIPTED_CONTROLLER);
  if (r != PLAT_INPUT_OK) return r;
  memcpy(out->axis, Axes, sizeof out->axis);
  memcpy(out->buttons, JoyButtons, sizeof out->buttons);
  return r;
}

void plat_input_begin_frame() {
  script_begin_frame();
  recorder_begin_frame();
  InputFrame++;
  FramePumped = false;
}

bool window_events_due() {
  if (InputFrame == 0) return true;
  if (FramePumped) return false;
  FramePumped = true;
  return true;
}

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
  Axes[index] = raw < 0 ? 0 : raw > 65535 ? 65535 : raw;
  recorder_event("axis %s %d", AxisNames[index], int(Axes[index]));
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
  for (int32_t& a : Axes) a = AxisCentre;
  memset(JoyButtons, 0, sizeof JoyButtons);
}

void funnel_scripted_controller_removed() {
  bool opened = false;
  for (const OpenDevice& d : Devices) opened = opened || (d.used && d.kind == KIND_SCRIPTED_CONTROLLER);
  funnel_device_removed(opened);
}

uint32_t plat_input_device_changes() {
  if (Created) funnel_pump();
  return DeviceChanges;
}

void funnel_focus_lost() {
  for (OpenDevice& d : Devices)
    if (d.used && d.acquired) {
      d.acquired = false;
      d.lost = true;
    }
}
