// The controller listing of --list-controllers.
#include "input/list_controllers.h"

#include "input/controllers.h"
#include "platform/plat_console.h"
#include "platform/plat_haptic.h"

#include <cstdio>
#include <cstring>

// Only the low byte of dev_type picks the name; any type outside the listed ones prints as
// "other".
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

// Indexed by axis number, in the order of joy.axis and of the [Controller] axis settings (0 ...
// 7).
static const char* const AxisLabels[PLAT_JOY_AXES] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "S1", "S2"};

// Prints the device list and the wheel chosen among it; -1 when there is none.
static int show_devices(const PlatDeviceInstance* devices, int count) {
  for (int i = 0; i < count; i++) {
    printf("#%i: %s (%s), %s, %i axes", i, devices[i].product_name, devices[i].instance_name,
           type_name(devices[i].dev_type), int(devices[i].axis_count));
    // Force feedback is a game controller's: the mouse and keyboard say nothing.
    const uint32_t type = devices[i].dev_type & 0xFF;
    if (type != PLAT_DEVICE_MOUSE && type != PLAT_DEVICE_KEYBOARD) {
      char names[128];
      // The effect names are fetched for every game controller but printed only when it has at
      // least one effect.
      plat_haptic_effect_names(devices[i].haptic_effects, names, sizeof names);
      if (devices[i].haptic_effects) printf(", force feedback: %s", names);
      else printf(", no force feedback");
    }
    printf("\n");
  }
  // Uses the Wheel settings that list_controllers reads before the first listing, so Device and
  // SteerAxis from Config.ini decide the choice.
  int wheel = choose_wheel(devices, count, Wheel);
  if (wheel < 0)
    printf("No wheel: no joystick, gamepad or wheel has the steering axis %i. Escape or Ctrl+C ends.\n",
           int(Wheel.steer_axis));
  else
    printf("Wheel: #%i %s. Raw axis values 0 ... 65535 (centre 32768); Escape or Ctrl+C ends.\n", wheel,
           devices[wheel].product_name);
  fflush(stdout);
  return wheel;
}

// Equal only with the same count and the same instance GUIDs in the same order, so a reordered
// list also counts as a change.
static bool same_devices(const PlatDeviceInstance* a, int na, const PlatDeviceInstance* b, int nb) {
  if (na != nb) return false;
  for (int i = 0; i < na; i++)
    if (memcmp(a[i].instance_guid, b[i].instance_guid, sizeof a[i].instance_guid) != 0) return false;
  return true;
}

int list_controllers(bool pedal_on_slider) {
  char error[256];
  if (!plat_input_create(error, sizeof error)) {
    printf("No input system: %s\n", error);
    return 1;
  }
  read_wheel_settings(pedal_on_slider);
  static PlatDeviceInstance devices[64], now[64];
  int count = plat_input_enum_devices(devices, 64);
  // The snapshot the loop compares with; only a change of this counter triggers a new enumeration.
  uint32_t changes = plat_input_device_changes();
  int wheel = show_devices(devices, count);
  PlatInputDevice device = -1;
  int axes = 0;
  // Leaves device at -1 and axes at 0 when there is no wheel. axes is capped at PLAT_JOY_AXES so
  // AxisLabels is never read past its end: a device with 10 axes shows 8.
  auto open_wheel = [&] {
    device = wheel >= 0 ? plat_input_open(devices[wheel].instance_guid) : -1;
    plat_input_acquire(device);
    axes = wheel >= 0 ? (devices[wheel].axis_count < PLAT_JOY_AXES ? int(devices[wheel].axis_count) : int(PLAT_JOY_AXES)) : 0;
  };
  open_wheel();

  plat_console_begin();
  bool done = false;
  while (!done) {
    plat_input_begin_frame();
    // Devices plugged in or unplugged: the list again, and the wheel chosen anew.
    if (plat_input_device_changes() != changes) {
      changes = plat_input_device_changes();
      int n = plat_input_enum_devices(now, 64);
      // When the counter moved but the same devices are there, the open wheel is kept and the list
      // is not reprinted.
      if (!same_devices(devices, count, now, n)) {
        // The old wheel is closed before the list it was chosen from is overwritten.
        plat_input_close(device);
        memcpy(devices, now, sizeof devices[0] * size_t(n));
        count = n;
        printf("\nDevices changed:\n");
        wheel = show_devices(devices, count);
        open_wheel();
      }
    }
    if (device >= 0) {
      plat_input_poll(device);
      PlatJoystickState joy;
      if (plat_input_read_joystick(device, &joy) == PLAT_INPUT_OK) {
        // The carriage return makes each poll overwrite the previous row of values in place.
        printf("\r");
        for (int a = 0; a < axes; a++) printf("%s%s %5i", a ? "  " : "", AxisLabels[a], int(joy.axis[a]));
        fflush(stdout);
      }
    }
    // Drains every waiting key; 27 is Escape and -2 the end of standard input.
    for (int key; !done && (key = plat_console_key()) != -1;) done = key == 27 || key == -2;
    done = done || plat_console_interrupted();
    // 20 ms per pass gives at most about 50 updates a second.
    if (!done) plat_sleep_ms(20);
  }
  plat_console_end();
  printf("\n");
  plat_input_close(device);
  plat_input_destroy();
  return 0;
}
