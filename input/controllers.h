// Controller input: the keyboard, mouse and game controller (wheel with one
// combined accelerator/brake pedal axis), opened at start-up and polled once
// per frame into the global controller state.
#pragma once
#include "platform/plat_input.h"

#include <cstdint>

// Watched keys: their bits in KeyFlags (DirectInput key code in brackets).
enum : uint32_t {
  KEY_FLAG_SHIFT = 0x0001,   // Left Shift [0x2A]: gear up, on release
  KEY_FLAG_CTRL = 0x0002,    // Left Ctrl [0x1D]: gear down, on release
  KEY_FLAG_F1 = 0x0004,      // F1 [0x3B]: next camera mode, on press
  KEY_FLAG_D = 0x0008,       // D [0x20]: debug text
  KEY_FLAG_R = 0x0010,       // R [0x13]: car back onto the road
  KEY_FLAG_ESCAPE = 0x0100,  // Escape [0x01]: ends the drive
  KEY_FLAG_P = 0x0400,       // P [0x19]: screenshot
  KEY_FLAG_V = 0x0800,       // V [0x2F]: free camera
  KEY_FLAG_F5 = 0x2000,      // F5 [0x3F]: keyboard / game controller; only with a game controller open
};

// InputMode values.
enum : int32_t {
  INPUT_MODE_KEYBOARD = 0,    // the arrow keys drive the three axes
  INPUT_MODE_CONTROLLER = 2,  // the game controller drives them
};

struct ControllerState {
  uint32_t KeyFlags;         // watched keys held at the last poll
  uint32_t KeyFlagsChanged;  // previous poll's KeyFlags XOR this poll's
  float SteerAxis;           // -1 full left ... +1 full right
  float AccelAxis;           // 0 ... 1
  float BrakeAxis;           // 0 ... 1
  int32_t MouseDX, MouseDY;  // mouse motion reported by the last poll
  uint32_t MouseButtons;     // bit i: mouse button i + 1 held (i = 0 ... 3)
  int32_t InputMode;         // INPUT_MODE_...; the F5 command switches it (XOR 2)
  uint8_t KeyboardState[256];  // by DirectInput key code; non-zero = held
  PlatDeviceInstance DeviceList[64];  // attached devices found at start-up
  int32_t DeviceCount;
};
extern ControllerState Controller;

// Controller axis carrying the combined pedal, in the order X, Y, Z, Rx, Ry,
// Rz, first slider, second slider (0 ... 7): the program's own (1, or 6 with
// the pedal on the slider) unless Config.ini's [Controller] PedalAxis names
// another (read by init_controllers).
extern int32_t PedalAxis;

// The wheel as Config.ini's [Controller] section describes it (axes 0 ... 7
// as for PedalAxis). The defaults are each program's own: steering on X, the
// combined pedal on PedalAxis, nothing inverted, the first wheel found.
struct WheelSettings {
  int32_t steer_axis;   // SteerAxis, default 0 (X)
  bool steer_invert;    // SteerInvert=1: full right reads as full left
  bool pedal_invert;    // PedalInvert=1: the combined pedal's halves swap
  // AccelAxis and BrakeAxis: separate pedals, each 0 at raw 0 and 1 at raw
  // 65535 (1 at raw 0 when inverted). Used instead of the combined pedal when
  // both are set; -1 = not set.
  int32_t accel_axis;
  int32_t brake_axis;
  bool accel_invert;    // AccelInvert
  bool brake_invert;    // BrakeInvert
  char device[128];     // Device: a part of the wheel's name (any case); empty = any
};
extern WheelSettings Wheel;
// Reads the [Controller] section of Config.ini (also sets PedalAxis).
// pedal_on_slider tells which program this is: false reads the combined pedal
// from the controller's Y axis (drivetest), true from its first slider
// (drivetest_slider).
void read_wheel_settings(bool pedal_on_slider);
// The device taken as the wheel: a joystick, gamepad or driving controller
// that has the steering axis, the first whose name contains Device when one
// names it (else the first of all), driving controllers before the others.
// -1 when there is none.
int choose_wheel(const PlatDeviceInstance* devices, int count, const WheelSettings& wheel);
// The three driving axes of a controller state under the wheel settings
// (what poll_controllers does in controller mode).
void wheel_axes(const PlatJoystickState& joy, const WheelSettings& wheel, float* steer, float* accel, float* brake);

// Start-up: lists the attached devices ("DiDevice #%i: %s (%s)\n"), opens the
// first keyboard, mouse and game controller; InputMode 2 with a controller.
// pedal_on_slider as for read_wheel_settings.
void init_controllers(bool pedal_on_slider);
// The F5 command: the steering and pedals come from the keyboard instead of
// the game controller, or back (InputMode 0 <-> 2).
void toggle_input_mode();
// Once per frame: clears the frame's key messages (LastKey, LastChar,
// KeyEvent, FrameKeys), drains the window messages, then reads mouse,
// keyboard and game controller into Controller. The keyboard axes move at
// 8 x frame_time (the frame's time step, s) per poll. A game controller that
// is unplugged (or whose read fails) is closed with the debug line "Game
// controller "NAME" lost: ..." and the axes rest in controller mode; when a
// device comes that the start-up rules choose (named by [Controller] Device
// when the lost one was), it is opened with the line "Game controller "NAME"
// is back" and read in the same poll.
void poll_controllers(float frame_time);
// Shut-down: releases the devices and the input system.
void release_controllers();

// Watched keys newly pressed or released in the last poll (bits of the low 16).
uint32_t keys_pressed();
uint32_t keys_released();

// True when a game controller was opened at start-up, also while it is
// unplugged (F5 switches InputMode only then).
bool game_controller_open();
// The game controller driving now (opened and not lost), null when none.
const PlatDeviceInstance* game_controller_device();
// Counts the openings of a game controller (at start-up and each time one is
// back): when it changes, the controller is a newly opened device.
uint32_t game_controller_openings();
// True while that controller is unplugged (or its reads failed): the driving
// axes rest in controller mode until a matching controller is plugged in again.
bool game_controller_lost();
