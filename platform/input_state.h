// Inside the platform layer: the device state every input is funnelled into
// (keyboard bytes, mouse motion and buttons, the open game controller's axes
// and buttons) and the open devices with their acquired state. The funnel
// (input_funnel.cpp) changes it; the device functions (input.cpp) open the
// devices and read it.
#pragma once
#include <cstdint>

#include "platform/plat_input.h"

const int32_t AxisCentre = 32768;

extern uint8_t Keyboard[256];      // by DirectInput key code; 0x80 = held
extern int64_t MouseDX, MouseDY;   // motion since the previous mouse read
extern uint8_t MouseButtons[4];    // 0x80 = held
extern int32_t JoyAxes[PLAT_JOY_AXES];  // raw 0 ... 65535
extern uint8_t JoyButtons[32];     // 0x80 = held

struct OpenDevice {
  bool used;
  uint8_t kind;  // KIND_... (input_identity.h)
  bool acquired;
  bool lost;  // focus was lost while acquired; the next read says so once
};
const int OpenDeviceLimit = 4;
extern OpenDevice OpenDevices[OpenDeviceLimit];

// The open game controller was unplugged: it reads as unplugged until a
// controller is opened again. Taken from the removal the pump delivered, not
// from asking the device, so that a recorded "unplug" replays in its frame.
extern bool ControllerUnplugged;
// Game controllers plugged in or unplugged since the input system was created.
extern uint32_t DeviceChanges;

// The controller's axes centred and its buttons up.
void input_state_centre_controller();
// Every key and button up, no mouse motion, the controller centred.
void input_state_rest();
