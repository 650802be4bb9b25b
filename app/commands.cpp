// The experimenter's keyboard commands (handle_commands) and the switches and
// measurements they change (see commands.h).
#include "app/commands.h"

#include "app/camera.h"
#include "app/command_placement.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/session.h"
#include "cars/car_params.h"
#include "cars/car_setup.h"
#include "cars/car_spec.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "input/window_messages.h"
#include "platform/plat_window.h"
#include "vehicle/car_state.h"
#include "sound/mixer.h"

float MarkerShowTime = 0.0f;
bool DebugTextOn = false;

bool AccelTestOn = false;
float AccelClock = 0.0f;
float Time100 = 0.0f;
float Time200 = 0.0f;
float Time300 = 0.0f;
float Speed40 = 0.0f;

bool EditorOn = false;
int32_t EditIndex = 0;

// Seconds a marker command shows the marker number.
static const float MarkerShowSeconds = 4.0f;
// The measurement's thresholds, m/s: moving, and 100, 200 and 300 km/h (as
// the measurement has always compared them: 27.77, not 27.78).
static const float MovingSpeed = 0.1f;
static const float Speed100 = 27.77f;
static const float Speed200 = 55.55f;
static const float Speed300 = 83.33f;
// Speed40 is taken when the clock reaches this many seconds.
static const float Speed40Clock = 40.0f;

void clear_accel_measurement() {
  AccelClock = 0.0f;
  Time100 = 0.0f;
  Time200 = 0.0f;
  Time300 = 0.0f;
  Speed40 = 0.0f;
}

void step_accel_measurement(float v, float dt) {
  if (!(v > MovingSpeed)) {
    AccelClock = 0.0f;
    return;
  }
  AccelClock += dt;
  if (Time100 == 0.0f && v > Speed100) Time100 = AccelClock;
  if (Time200 == 0.0f && v > Speed200) Time200 = AccelClock;
  if (Time300 == 0.0f && v > Speed300) Time300 = AccelClock;
  if (AccelClock >= Speed40Clock && Speed40 == 0.0f) Speed40 = v * 3.6f;
}

static CarState* viewed_car() { return ViewSlot >= 0 && ViewSlot < CarCount ? &Cars[ViewSlot] : nullptr; }

static void set_marker(int32_t marker) {
  Marker = marker;
  MarkerShowTime = MarkerShowSeconds;
}

static bool is_numpad_digit(int32_t vk) { return vk >= PLAT_VK_NUMPAD0 && vk <= PLAT_VK_NUMPAD0 + 9; }

// The commands of one key-down message.
static void key_down_command(const KeyMessage& m) {
  // Ctrl held (as the key messages fetched up to this one had it) adds 10.
  if (is_numpad_digit(m.code)) set_marker(m.code - PLAT_VK_NUMPAD0 + (m.ctrl_held ? 10 : 0));
  if (!EditorOn) return;
  if (m.code == PLAT_VK_PRIOR && --EditIndex < 0) EditIndex = EditParamCount - 1;
  if (m.code == PLAT_VK_NEXT && ++EditIndex > EditParamCount - 1) EditIndex = 0;
}

// The commands of one character message. A numpad digit also types its
// character: while a numpad key went down in the frame, digits jump nowhere.
static void character_command(int32_t c, bool numpad_in_frame) {
  if (c >= '0' && c <= '9' && !numpad_in_frame) jump_to_section(c == '0' ? 10 : c - '0');

  CarState* car = viewed_car();
  int32_t step = 0;
  switch (c) {
    case 'm':
    case 'M': set_marker(Marker + 1); break;
    case 'n':
    case 'N': set_marker(0); break;
    case 'x':
    case 'X': ShowSpeedometer = !ShowSpeedometer; break;
    case 'i':
    case 'I': AccelTestOn = !AccelTestOn; break;
    case 'o':
    case 'O':
      if (AccelTestOn) clear_accel_measurement();
      break;
    case 'q':
    case 'Q': EditorOn = !EditorOn; break;
    case 's':
    case 'S':
      if (EditorOn && car) write_car_spec(car);
      break;
    case '+': step = 1; break;
    case '-': step = -1; break;
    case '*': step = 10; break;
    case '/': step = -10; break;
    default: break;
  }
  if (EditorOn && step != 0 && car) {
    edit_car_param(car, EditIndex, step);
    apply_car_spec(car);
  }
}

// The key commands of every key-down and character message of the frame, in
// the order they arrived: a key repeated by the keyboard acts once per
// repeat, however many repeats a slow frame collects.
static void key_commands() {
  bool numpad_in_frame = false;
  for (int32_t k = 0; k < FrameKeyCount; k++)
    if (!FrameKeys[k].is_char && is_numpad_digit(FrameKeys[k].code)) numpad_in_frame = true;
  for (int32_t k = 0; k < FrameKeyCount; k++) {
    if (FrameKeys[k].is_char) character_command(FrameKeys[k].code, numpad_in_frame);
    else key_down_command(FrameKeys[k]);
  }
}

// The commands of the watched keys newly pressed at this poll.
static void flag_key_commands() {
  const uint32_t pressed = keys_pressed();
  if (pressed & KEY_FLAG_V) toggle_free_camera();
  if (pressed & KEY_FLAG_P) save_screenshot();
  if (pressed & KEY_FLAG_F5) toggle_input_mode();
  if (pressed & KEY_FLAG_D) DebugTextOn = !DebugTextOn;
  if (pressed & KEY_FLAG_R) {
    put_car_back_on_road();
    sound_restart_engine();
  }
}

void handle_commands() {
  if (AccelTestOn) {
    CarState* car = viewed_car();
    step_accel_measurement(car ? car->speed : 0.0f, FrameTime);
  }
  if (KeyEvent) key_commands();
  flag_key_commands();
}
