// Input devices common to both backends: the device list, the open devices
// with their acquired state, and reading the device state every input is
// funnelled into (input_state.h), after taking in what was delivered so far
// (input_pump). The backend adds its game controllers.
#include "platform/plat_input.h"

#include "platform/backend_ops.h"
#include "platform/haptic_internal.h"
#include "platform/input_identity.h"
#include "platform/input_pump.h"
#include "platform/input_script.h"
#include "platform/input_state.h"
#include "platform/plat_haptic.h"
#include "platform/script_recorder.h"

#include <cstdio>
#include <cstring>

static bool Created = false;

// Frames begun since the input system was last destroyed, and whether the
// current frame has taken in the window system's events.
static uint32_t InputFrame = 0;
static bool FramePumped = false;

bool plat_input_create(char* error_name, size_t size) {
  if (error_name && size) error_name[0] = 0;
  if (Created) plat_input_destroy();
  // Keys already held (delivered before start-up) stay held.
  if (!backend_ops().input_create(error_name, size)) return false;
  memset(OpenDevices, 0, sizeof OpenDevices);
  Created = true;
  return true;
}

void plat_input_destroy() {
  if (!Created) return;
  for (int i = 0; i < OpenDeviceLimit; i++) plat_input_close(i);
  backend_ops().input_destroy();
  input_state_rest();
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

static bool is_controller(uint8_t kind) { return kind == KIND_DEVICE_JOYSTICK || kind == KIND_SCRIPTED_CONTROLLER; }

PlatInputDevice plat_input_open(const uint8_t instance_guid[16]) {
  if (!Created || !instance_guid || !input_identity_valid(instance_guid)) return -1;
  uint8_t kind = instance_guid[0];
  if (kind < KIND_MOUSE || kind > KIND_SCRIPTED_CONTROLLER) return -1;
  int slot = -1;
  for (int i = 0; i < OpenDeviceLimit; i++) {
    if (OpenDevices[i].used &&
        (OpenDevices[i].kind == kind || (is_controller(kind) && is_controller(OpenDevices[i].kind))))
      return -1;  // one device of a kind; the controller state serves one controller
    if (!OpenDevices[i].used && slot < 0) slot = i;
  }
  if (slot < 0) return -1;
  if (kind == KIND_SCRIPTED_CONTROLLER && !script_controller_plugged()) return -1;
  // A real controller starts from where its axes stand now; the scripted one
  // keeps what the script has set so far.
  if (kind == KIND_DEVICE_JOYSTICK) {
    input_state_centre_controller();
    if (!backend_ops().open_joystick(instance_guid)) return -1;
  }
  if (is_controller(kind)) {
    // Opened at start-up: recorded as there from the start. Opened later: it
    // was plugged in again, and the replay plugs the scripted one in (the
    // axes the opening read replay in the same frame).
    recorder_event(InputFrame == 0 ? "controller" : "plug");
    ControllerUnplugged = false;
  }
  OpenDevices[slot] = OpenDevice{true, kind, false, false};
  return slot;
}

static OpenDevice* device_at(PlatInputDevice device) {
  if (device < 0 || device >= OpenDeviceLimit || !OpenDevices[device].used) return nullptr;
  return &OpenDevices[device];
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
  input_pump();
  return PLAT_INPUT_OK;
}

// Takes in pending input, then tells whether the device may be read.
static uint32_t readable(PlatInputDevice device, uint8_t kind) {
  OpenDevice* d = device_at(device);
  if (!d || (d->kind != kind && !(is_controller(kind) && is_controller(d->kind)))) return PLAT_INPUT_INVALID;
  input_pump();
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
  memcpy(out->axis, JoyAxes, sizeof out->axis);
  memcpy(out->buttons, JoyButtons, sizeof out->buttons);
  return r;
}

void plat_input_begin_frame() {
  script_begin_frame();
  recorder_begin_frame();
  InputFrame++;
  FramePumped = false;
}

// Window-system events are taken in once per frame, at the frame's first
// pump (any number of times before the first frame), so that a recorded
// event replays at the same place of its frame.
static bool window_events_due() {
  if (InputFrame == 0) return true;
  if (FramePumped) return false;
  FramePumped = true;
  return true;
}

void input_pump() {
  if (window_events_due()) backend_ops().pump_events();
  script_deliver_due();
}

uint32_t plat_input_device_changes() {
  if (Created) input_pump();
  return DeviceChanges;
}
