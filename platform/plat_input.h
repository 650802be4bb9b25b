// Input devices in the shape the controller code expects of DirectInput: a
// list of attached devices, then the first keyboard, mouse and game
// controller opened, acquired and read once per frame. Every input, from the
// window system or from the input script, enters one funnel of device state
// (platform/input_funnel.h), so scripted and real input read the same way.
#pragma once
#include <cstddef>
#include <cstdint>

// Device types: the low byte of DirectInput's device type.
enum : uint32_t {
  PLAT_DEVICE_MOUSE = 0x12,
  PLAT_DEVICE_KEYBOARD = 0x13,
  PLAT_DEVICE_JOYSTICK = 0x14,
  PLAT_DEVICE_GAMEPAD = 0x15,
  PLAT_DEVICE_DRIVING = 0x16,  // wheels
  PLAT_DEVICE_FLIGHT = 0x17,   // flight sticks
  PLAT_DEVICE_SUPPLEMENTAL = 0x1C,  // throttles, pedals and other single controls
};

// One attached device as the device list reports it.
struct PlatDeviceInstance {
  uint8_t instance_guid[16];  // identifies the device for plat_input_open
  uint8_t product_guid[16];   // the maker's product identity where known, else zero
  uint32_t dev_type;          // low byte: PLAT_DEVICE_...
  int32_t axis_count;         // axes the device reports (game controllers; 0 for mouse and keyboard)
  uint32_t haptic_effects;    // force feedback it offers: PLAT_HAPTIC_... bits (plat_haptic.h), 0 none
  char instance_name[260];    // zero-terminated
  char product_name[260];     // zero-terminated
};

// Results of device calls (DirectInput's values).
enum : uint32_t {
  PLAT_INPUT_OK = 0,
  PLAT_INPUT_NOT_ACQUIRED = 0x8007000C,  // never acquired, or unacquired
  PLAT_INPUT_LOST = 0x8007001E,          // lost (the window lost the focus); acquire again
  PLAT_INPUT_UNPLUGGED = 0x80040209,     // the device is gone
  PLAT_INPUT_INVALID = 0x80070057,       // no such device handle
};

typedef int PlatInputDevice;  // -1: none

// Relative mouse motion since the previous read and buttons 1 ... 4
// (left, right, middle, first extra button; 0x80 = held).
struct PlatMouseState {
  int32_t dx, dy;
  uint8_t buttons[4];
};

// The eight axes of a game controller in DirectInput's order X, Y, Z, Rx, Ry,
// Rz, first slider, second slider, each raw 0 ... 65535 with the centre at
// 32768. Axis i is the i-th axis the system reports (SDL axis i + 32768), so
// the first slider is the first axis after the six basic ones. Axes the
// device does not have read 32768.
enum { PLAT_JOY_AXES = 8, PLAT_JOY_X = 0, PLAT_JOY_Y = 1, PLAT_JOY_SLIDER = 6 };
struct PlatJoystickState {
  int32_t axis[PLAT_JOY_AXES];
  uint8_t buttons[32];  // 0x80 = held
};

// Creates the input system. False when it cannot be created; error_name then
// holds the system's name for the failure (cut to size - 1 characters).
bool plat_input_create(char* error_name, size_t size);
// Closes every device and releases the input system; device state returns to
// rest (keys up, buttons up, axes centred).
void plat_input_destroy();

// Fills out with up to max attached devices of every class: the mouse, the
// keyboard, then the game controllers in system order, then the scripted
// controller when the input script moves controller axes. Returns the count.
int plat_input_enum_devices(PlatDeviceInstance* out, int max);

// Opens the device with this instance identity for non-exclusive access with
// the data format of its type. -1 when there is no such device.
PlatInputDevice plat_input_open(const uint8_t instance_guid[16]);
void plat_input_close(PlatInputDevice device);
uint32_t plat_input_acquire(PlatInputDevice device);
uint32_t plat_input_unacquire(PlatInputDevice device);
// Brings the device's state up to date (game controllers).
uint32_t plat_input_poll(PlatInputDevice device);

// Reads the current state. The keyboard state is indexed by DirectInput key
// code; a byte of 0x80 means held.
uint32_t plat_input_read_keyboard(PlatInputDevice device, uint8_t state[256]);
uint32_t plat_input_read_mouse(PlatInputDevice device, PlatMouseState* out);
uint32_t plat_input_read_joystick(PlatInputDevice device, PlatJoystickState* out);

// Counts the game controllers plugged in and unplugged so far (after taking
// in pending input): when it changes, the device list is worth reading again.
// An open controller that is unplugged reads PLAT_INPUT_UNPLUGGED from then on.
uint32_t plat_input_device_changes();

// Marks the start of one main-loop frame's input: the input script's events
// for the next frame number become due (the first call starts frame 1).
void plat_input_begin_frame();
