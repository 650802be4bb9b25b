// Controller input: device start-up, the per-frame poll that drains the
// window messages and reads mouse, keyboard and game controller into
// Controller, and shut-down.
#include "input/controllers.h"

#include "common/checked_settings.h"
#include "common/services.h"
#include "input/window_messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

ControllerState Controller;
int32_t PedalAxis = PLAT_JOY_Y;
WheelSettings Wheel = {PLAT_JOY_X, false, false, -1, -1, false, false, ""};

static bool InputCreated = false;
static PlatInputDevice KeyboardDevice = -1;
static PlatInputDevice MouseDevice = -1;
static PlatInputDevice GameController = -1;

// The game controller chosen at start-up, and whether it is unplugged now.
// While it is away the driving axes rest; when a controller that matches it
// is plugged in again, it is opened and drives on.
static bool HaveController = false;
static PlatDeviceInstance ControllerDevice;  // the one open now, or the one lost
static bool ControllerNamed = false;         // it matched [Controller] Device
static bool ControllerLost = false;
static uint32_t SeenDeviceChanges = 0;       // plat_input_device_changes() when last looked
static uint32_t ControllerOpenings = 0;      // game controllers opened so far
static PlatDeviceInstance PluggedDevices[64];

// Watched keys: DirectInput key code and KeyFlags bit.
struct WatchedKey {
  uint8_t code;
  uint32_t bit;
};
static const WatchedKey WatchedKeys[] = {
    {0x2A, KEY_FLAG_SHIFT}, {0x1D, KEY_FLAG_CTRL}, {0x3B, KEY_FLAG_F1}, {0x20, KEY_FLAG_D},  {0x13, KEY_FLAG_R},
    {0x01, KEY_FLAG_ESCAPE}, {0x19, KEY_FLAG_P},  {0x2F, KEY_FLAG_V},  {0x3F, KEY_FLAG_F5},
};

// Keyboard driving keys (DirectInput key codes).
static const int KeyLeft = 0xCB, KeyRight = 0xCD, KeyUp = 0xC8, KeyDown = 0xD0;

// Keyboard axes swing through 1 in an eighth of a second.
static const float KeyboardAxisRate = 8.0f;  // 1/s

// Raw controller axis 0 ... 65535 to -1 ... just under +1: (raw - 32768) x 2^-15.
static const float AxisScale = 3.0517578125e-05f;

// Device type classes (low byte of the device type).
static bool is_game_controller(uint32_t type) {
  uint32_t t = type & 0xFF;
  return t == PLAT_DEVICE_JOYSTICK || t == PLAT_DEVICE_GAMEPAD || t == PLAT_DEVICE_DRIVING;
}

// The [Controller] keys are optional and the sample world lists them empty:
// an empty key is one not set.
static SettingKey controller_key(const char* key) { return {"Config.ini", "Controller", key, true}; }

// The text of a [Controller] key; false (and "") when it is missing or empty.
static bool controller_text(const char* key, char* out, uint32_t size) {
  return setting_text(controller_key(key), out, size);
}

// One debug line for a key that is not used as written.
static void report_controller_setting(const char* key, const char* text, const char* problem, const char* used) {
  report_setting(controller_key(key), text, problem, used);
}

// An axis key: 0 ... 7; any other value gives fallback with a line.
static int32_t axis_setting(const char* key, int32_t fallback, const char* fallback_name) {
  return read_whole_number_setting(controller_key(key), {fallback, 0, PLAT_JOY_AXES - 1, true, fallback_name});
}

static bool switch_setting(const char* key) { return read_switch_setting(controller_key(key)); }

void read_wheel_settings(bool pedal_on_slider) {
  // The pedal axis: PedalAxis when given, else the program's own choice.
  const int32_t own_pedal = pedal_on_slider ? PLAT_JOY_SLIDER : PLAT_JOY_Y;
  char name[32];
  snprintf(name, sizeof name, "%i", int(own_pedal));
  PedalAxis = axis_setting("PedalAxis", own_pedal, name);
  Wheel.steer_axis = axis_setting("SteerAxis", PLAT_JOY_X, "0");
  Wheel.steer_invert = switch_setting("SteerInvert");
  Wheel.pedal_invert = switch_setting("PedalInvert");
  Wheel.accel_axis = axis_setting("AccelAxis", -1, "the combined pedal");
  Wheel.brake_axis = axis_setting("BrakeAxis", -1, "the combined pedal");
  // Separate pedals need both axes; one without the other is reported (a bad
  // value of the other has its own line).
  char accel_text[80], brake_text[80];
  const bool accel_given = controller_text("AccelAxis", accel_text, sizeof accel_text);
  const bool brake_given = controller_text("BrakeAxis", brake_text, sizeof brake_text);
  if ((Wheel.accel_axis >= 0 && !brake_given) || (Wheel.brake_axis >= 0 && !accel_given)) {
    const bool accel = Wheel.accel_axis >= 0;
    char used[64];
    snprintf(used, sizeof used, "the combined pedal on axis %i", int(PedalAxis));
    report_controller_setting(accel ? "AccelAxis" : "BrakeAxis", accel ? accel_text : brake_text,
                              accel ? "without BrakeAxis" : "without AccelAxis", used);
  }
  if (Wheel.accel_axis < 0 || Wheel.brake_axis < 0) Wheel.accel_axis = Wheel.brake_axis = -1;
  Wheel.accel_invert = switch_setting("AccelInvert");
  Wheel.brake_invert = switch_setting("BrakeInvert");
  controller_text("Device", Wheel.device, sizeof Wheel.device);
}

static bool contains_ignoring_case(const char* text, const char* part) {
  size_t n = strlen(part);
  for (const char* p = text; *p; p++)
    if (strncasecmp(p, part, n) == 0) return true;
  return n == 0;
}

static bool named_by_setting(const PlatDeviceInstance& d, const WheelSettings& wheel) {
  return wheel.device[0] &&
         (contains_ignoring_case(d.product_name, wheel.device) || contains_ignoring_case(d.instance_name, wheel.device));
}

int choose_wheel(const PlatDeviceInstance* devices, int count, const WheelSettings& wheel) {
  int best = -1, best_named = -1;
  for (int i = 0; i < count; i++) {
    const PlatDeviceInstance& d = devices[i];
    if (!is_game_controller(d.dev_type) || d.axis_count <= wheel.steer_axis) continue;
    bool driving = (d.dev_type & 0xFF) == PLAT_DEVICE_DRIVING;
    if (best < 0 || (driving && (devices[best].dev_type & 0xFF) != PLAT_DEVICE_DRIVING)) best = i;
    bool named = named_by_setting(d, wheel);
    if (named && (best_named < 0 || (driving && (devices[best_named].dev_type & 0xFF) != PLAT_DEVICE_DRIVING)))
      best_named = i;
  }
  return best_named >= 0 ? best_named : best;
}

static PlatInputDevice open_device(const PlatDeviceInstance* d) {
  PlatInputDevice device = plat_input_open(d->instance_guid);
  plat_input_acquire(device);
  return device;
}

void init_controllers(bool pedal_on_slider) {
  if (InputCreated) release_controllers();
  memset(Controller.KeyboardState, 0, sizeof Controller.KeyboardState);
  Controller.KeyFlags = 0;
  Controller.KeyFlagsChanged = 0;
  Controller.SteerAxis = Controller.AccelAxis = Controller.BrakeAxis = 0.0f;
  Controller.InputMode = INPUT_MODE_KEYBOARD;
  Controller.DeviceCount = 0;
  HaveController = ControllerLost = ControllerNamed = false;
  read_wheel_settings(pedal_on_slider);

  char error[256];
  if (!plat_input_create(error, sizeof error)) {
    debug_printf("DirectInput8Create(): %s\n", error);
    return;
  }
  InputCreated = true;

  Controller.DeviceCount = plat_input_enum_devices(Controller.DeviceList, 64);
  const PlatDeviceInstance* keyboard = nullptr;
  const PlatDeviceInstance* mouse = nullptr;
  for (int i = 0; i < Controller.DeviceCount; i++) {
    const PlatDeviceInstance* d = &Controller.DeviceList[i];
    debug_printf("DiDevice #%i: %s (%s)\n", i, d->product_name, d->instance_name);
    if ((d->dev_type & 0xFF) == PLAT_DEVICE_MOUSE && !mouse) mouse = d;
    if ((d->dev_type & 0xFF) == PLAT_DEVICE_KEYBOARD && !keyboard) keyboard = d;
  }
  // Only a device with a steering axis is the wheel: a flight stick or a
  // throttle listed first is not opened in its place.
  int wheel = choose_wheel(Controller.DeviceList, Controller.DeviceCount, Wheel);
  const PlatDeviceInstance* controller = wheel >= 0 ? &Controller.DeviceList[wheel] : nullptr;
  if (Wheel.device[0] && !(controller && named_by_setting(*controller, Wheel))) {
    char used[160];
    if (controller) snprintf(used, sizeof used, "\"%s\"", controller->product_name);
    else snprintf(used, sizeof used, "the keyboard");
    report_controller_setting("Device", Wheel.device, "matches no wheel", used);
  }

  if (keyboard) KeyboardDevice = open_device(keyboard);
  if (mouse) MouseDevice = open_device(mouse);
  if (controller) GameController = open_device(controller);
  if (GameController >= 0) {
    Controller.InputMode = INPUT_MODE_CONTROLLER;
    HaveController = true;
    ControllerDevice = *controller;
    ControllerNamed = named_by_setting(*controller, Wheel);
    ControllerOpenings++;
  }
  SeenDeviceChanges = plat_input_device_changes();
}

static void rest_axes() { Controller.SteerAxis = Controller.AccelAxis = Controller.BrakeAxis = 0.0f; }

// The game controller is gone (unplugged, or its reads fail): it is closed,
// and in controller mode the axes rest as if the driver let go (no
// accelerator, no brake, the steering centred; poll_controllers keeps them
// there). The keyboard keeps working: F5 hands it the driving.
static void lose_controller() {
  debug_printf("Game controller \"%s\" lost: no accelerator, no brake, steering centred until it is back\n",
               ControllerDevice.product_name);
  plat_input_unacquire(GameController);
  plat_input_close(GameController);
  GameController = -1;
  ControllerLost = true;
}

// After a device came or went: the controller the start-up rules choose now,
// when it matches the lost one (the one [Controller] Device names, when the
// lost one was named), is opened and drives from this poll on.
static void find_lost_controller() {
  uint32_t changes = plat_input_device_changes();
  if (changes == SeenDeviceChanges) return;
  SeenDeviceChanges = changes;
  int count = plat_input_enum_devices(PluggedDevices, 64);
  int i = choose_wheel(PluggedDevices, count, Wheel);
  if (i < 0 || (ControllerNamed && !named_by_setting(PluggedDevices[i], Wheel))) return;
  GameController = open_device(&PluggedDevices[i]);
  if (GameController < 0) return;
  ControllerDevice = PluggedDevices[i];
  ControllerLost = false;
  ControllerOpenings++;
  debug_printf("Game controller \"%s\" is back\n", ControllerDevice.product_name);
}

void toggle_input_mode() { Controller.InputMode ^= INPUT_MODE_CONTROLLER; }

// A read that finds the device lost or not acquired acquires it and reads once more.
static bool needs_acquire(uint32_t result) {
  return result == PLAT_INPUT_LOST || result == PLAT_INPUT_NOT_ACQUIRED;
}

static float move_toward(float value, float target, float rate) {
  float delta = target - value;
  if (std::fabs(delta) < rate) return target;
  return delta > 0.0f ? value + rate : value - rate;
}

static void keyboard_axes(float frame_time) {
  const uint8_t* keys = Controller.KeyboardState;
  float rate = KeyboardAxisRate * frame_time;
  float steer = keys[KeyRight] ? 1.0f : keys[KeyLeft] ? -1.0f : 0.0f;  // Right wins over Left
  Controller.SteerAxis = move_toward(Controller.SteerAxis, steer, rate);
  Controller.AccelAxis = move_toward(Controller.AccelAxis, keys[KeyUp] ? 1.0f : 0.0f, rate);
  Controller.BrakeAxis = move_toward(Controller.BrakeAxis, keys[KeyDown] ? 1.0f : 0.0f, rate);
}

static float scaled_axis(int32_t raw) { return float(raw - 32768) * AxisScale; }

// A separate pedal: 0 ... 1 over the raw range.
static float pedal_axis(int32_t raw, bool invert) {
  float v = float(raw) / 65535.0f;
  return invert ? 1.0f - v : v;
}

// The combined pedal: below the centre the accelerator, above it the brake.
void wheel_axes(const PlatJoystickState& joy, const WheelSettings& wheel, float* steer, float* accel, float* brake) {
  *steer = scaled_axis(joy.axis[wheel.steer_axis]);
  if (wheel.steer_invert) *steer = -*steer;
  if (wheel.accel_axis >= 0 && wheel.brake_axis >= 0) {
    *accel = pedal_axis(joy.axis[wheel.accel_axis], wheel.accel_invert);
    *brake = pedal_axis(joy.axis[wheel.brake_axis], wheel.brake_invert);
    return;
  }
  float pedal = scaled_axis(joy.axis[PedalAxis]);
  if (wheel.pedal_invert) pedal = -pedal;
  if (pedal < 0.0f) {
    *accel = -pedal;
    *brake = 0.0f;
  } else {
    *brake = pedal;
    *accel = 0.0f;
  }
}

static void controller_axes(const PlatJoystickState& joy) {
  wheel_axes(joy, Wheel, &Controller.SteerAxis, &Controller.AccelAxis, &Controller.BrakeAxis);
}

void poll_controllers(float frame_time) {
  uint32_t previous = Controller.KeyFlags;
  Controller.KeyFlags = 0;
  clear_frame_keys();

  plat_input_begin_frame();
  while (pump_one_message()) {
  }

  if (MouseDevice >= 0) {
    PlatMouseState mouse;
    uint32_t r = plat_input_read_mouse(MouseDevice, &mouse);
    if (needs_acquire(r)) {
      plat_input_acquire(MouseDevice);
      r = plat_input_read_mouse(MouseDevice, &mouse);
    }
    if (r == PLAT_INPUT_OK) {
      Controller.MouseDX = mouse.dx;
      Controller.MouseDY = mouse.dy;
      Controller.MouseButtons = 0;
      for (int i = 0; i < 4; i++)
        if (mouse.buttons[i]) Controller.MouseButtons |= 1u << i;
    }
  }

  if (KeyboardDevice >= 0) {
    uint8_t keys[256];
    uint32_t r = plat_input_read_keyboard(KeyboardDevice, keys);
    if (needs_acquire(r)) {
      plat_input_acquire(KeyboardDevice);
      r = plat_input_read_keyboard(KeyboardDevice, keys);
    }
    if (r == PLAT_INPUT_OK) {
      memcpy(Controller.KeyboardState, keys, sizeof keys);
      for (const WatchedKey& k : WatchedKeys) {
        if (k.bit == KEY_FLAG_F5 && !HaveController) continue;
        if (keys[k.code]) Controller.KeyFlags |= k.bit;
      }
      if (Controller.InputMode == INPUT_MODE_KEYBOARD) keyboard_axes(frame_time);
    }
  }

  if (ControllerLost) find_lost_controller();
  if (GameController >= 0) {
    PlatJoystickState joy;
    plat_input_poll(GameController);
    uint32_t r = plat_input_read_joystick(GameController, &joy);
    if (needs_acquire(r)) {
      plat_input_acquire(GameController);
      plat_input_poll(GameController);
      r = plat_input_read_joystick(GameController, &joy);
    }
    if (r != PLAT_INPUT_OK) lose_controller();
    else if (Controller.InputMode != INPUT_MODE_KEYBOARD) controller_axes(joy);
  }
  // Handed back to the wheel (F5) while it is away: still nobody drives.
  if (ControllerLost && Controller.InputMode != INPUT_MODE_KEYBOARD) rest_axes();

  Controller.KeyFlagsChanged = previous ^ Controller.KeyFlags;
}

void release_controllers() {
  PlatInputDevice* devices[3] = {&MouseDevice, &KeyboardDevice, &GameController};
  for (PlatInputDevice* d : devices) {
    if (*d < 0) continue;
    plat_input_unacquire(*d);
    plat_input_close(*d);
    *d = -1;
  }
  if (InputCreated) plat_input_destroy();
  InputCreated = false;
  HaveController = ControllerLost = false;
}

uint32_t keys_pressed() { return Controller.KeyFlagsChanged & Controller.KeyFlags & 0xFFFFu; }
uint32_t keys_released() { return Controller.KeyFlagsChanged & ~Controller.KeyFlags & 0xFFFFu; }

bool game_controller_open() { return HaveController; }
bool game_controller_lost() { return ControllerLost; }
const PlatDeviceInstance* game_controller_device() { return GameController >= 0 ? &ControllerDevice : nullptr; }
uint32_t game_controller_openings() { return ControllerOpenings; }
