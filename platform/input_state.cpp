// The device state the input funnel feeds and the device functions read
// (input_state.h).
#include "platform/input_state.h"

#include <cstring>

uint8_t Keyboard[256];
int64_t MouseDX = 0, MouseDY = 0;
uint8_t MouseButtons[4];
// Axes start centred, the same values input_state_centre_controller writes, so a controller that
// has reported nothing reads at rest.
int32_t JoyAxes[PLAT_JOY_AXES] = {AxisCentre, AxisCentre, AxisCentre, AxisCentre,
                                  AxisCentre, AxisCentre, AxisCentre, AxisCentre};
uint8_t JoyButtons[32];
OpenDevice OpenDevices[OpenDeviceLimit];
// input_state_rest leaves this and DeviceChanges as they are; only the key, mouse and controller
// readings go back to rest.
bool ControllerUnplugged = false;
uint32_t DeviceChanges = 0;

void input_state_centre_controller() {
  for (int32_t& a : JoyAxes) a = AxisCentre;
  memset(JoyButtons, 0, sizeof JoyButtons);
}

void input_state_rest() {
  memset(Keyboard, 0, sizeof Keyboard);
  MouseDX = MouseDY = 0;
  memset(MouseButtons, 0, sizeof MouseButtons);
  input_state_centre_controller();
}
