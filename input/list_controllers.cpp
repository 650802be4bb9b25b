// The controller listing of --list-controllers.
#include "input/list_controllers.h"

#include "input/controllers.h"
#include "platform/plat_console.h"

#include <cstdio>

static const char* type_name(uint32_t type) {
  switch (type & 0xFF) {
    case PLAT_DEVICE_MOUSE: return "mouse";
    case PLAT_DEVICE_KEYBOARD: return "keyboard";
    case PLAT_DEVICE_JOYSTICK: return "joystick";
    case PLAT_DEVICE_GAMEPAD: return "gamepad";
    case PLAT_DEVICE_DRIVING: return "wheel";
    case PLAT_DEVICE_FLIGHT: return "flight stick";
    case PLAT_DEVICE_SUPPLEMENTAL: return "throttle or pedals";
    default: return "other";
  }
}

static const char* const AxisLabels[PLAT_JOY_AXES] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "S1", "S2"};

int list_controllers(bool pedal_on_slider) {
  char error[256];
  if (!plat_input_create(error, sizeof error)) {
    printf("No input system: %s\n", error);
    return 1;
  }
  read_wheel_settings(pedal_on_slider);
  static PlatDeviceInstance devices[64];
  int count = plat_input_enum_devices(devices, 64);
  for (int i = 0; i < count; i++)
    printf("#%i: %s (%s), %s, %i axes\n", i, devices[i].product_name, devices[i].instance_name,
           type_name(devices[i].dev_type), int(devices[i].axis_count));
  int wheel = choose_wheel(devices, count, Wheel);
  if (wheel < 0) {
    printf("No wheel: no joystick, gamepad or wheel has the steering axis %i.\n", int(Wheel.steer_axis));
    plat_input_destroy();
    return 0;
  }
  printf("Wheel: #%i %s. Raw axis values 0 ... 65535 (centre 32768); Escape or Ctrl+C ends.\n", wheel,
         devices[wheel].product_name);
  fflush(stdout);
  PlatInputDevice device = plat_input_open(devices[wheel].instance_guid);
  plat_input_acquire(device);
  int axes = devices[wheel].axis_count < PLAT_JOY_AXES ? int(devices[wheel].axis_count) : int(PLAT_JOY_AXES);

  plat_console_begin();
  bool done = false;
  while (!done) {
    plat_input_begin_frame();
    plat_input_poll(device);
    PlatJoystickState joy;
    if (plat_input_read_joystick(device, &joy) == PLAT_INPUT_OK) {
      printf("\r");
      for (int a = 0; a < axes; a++) printf("%s%s %5i", a ? "  " : "", AxisLabels[a], int(joy.axis[a]));
      fflush(stdout);
    }
    for (int key; !done && (key = plat_console_key()) != -1;) done = key == 27 || key == -2;
    done = done || plat_console_interrupted();
    if (!done) plat_sleep_ms(20);
  }
  plat_console_end();
  printf("\n");
  plat_input_close(device);
  plat_input_destroy();
  return 0;
}
