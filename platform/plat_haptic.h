// Force feedback of the open game controller: one force on the steering axis,
// renewed every frame for a few frames ahead, so that a program that stops
// renewing it (hung, crashed, a frame far too long) leaves the wheel slack.
// A wheel without a constant force gets a centring spring and a damper
// instead. The scripted wheel has a recording device that keeps every effect
// sent (and writes them to the file DRIVETEST_HAPTIC_LOG names).
#pragma once
#include <cstddef>
#include <cstdint>

// What a device can do (PlatDeviceInstance::haptic_effects).
enum : uint32_t {
  PLAT_HAPTIC_CONSTANT = 0x1,    // a constant force
  PLAT_HAPTIC_SPRING = 0x2,      // a centring spring
  PLAT_HAPTIC_DAMPER = 0x4,      // a damper
  PLAT_HAPTIC_GAIN = 0x8,        // an overall gain
  PLAT_HAPTIC_AUTOCENTRE = 0x10, // the device's own centring, which can be switched off
};

// Opens the force feedback of the game controller opened with this instance
// identity (plat_input_open). Returns its effects (PLAT_HAPTIC_...); 0 when
// it has none or it cannot be opened, with the reason in error.
uint32_t plat_haptic_open(const uint8_t instance_guid[16], char* error, size_t size);
// Stops every effect and closes the device (also done when its controller
// closes).
void plat_haptic_close();
// The constant force: level -1 ... 1 of the device's full force, positive
// toward the right, lasting length_ms from now unless renewed. False when the
// device refused it.
bool plat_haptic_constant(float level, uint32_t length_ms);
// Fallback: a centring spring (coefficient 0 ... 1 of the device's full force
// at the end of the travel) and a damper (0 ... 1), lasting length_ms.
bool plat_haptic_spring_damper(float spring, float damper, uint32_t length_ms);
// Every effect stops now: the wheel is slack.
void plat_haptic_stop();
// The device's own centring, 0 (off) ... 100 %; false when it cannot be set.
bool plat_haptic_autocentre(int percent);
// "constant force, spring, damper, gain, autocentre" for the effects, or "none".
void plat_haptic_effect_names(uint32_t effects, char* out, size_t size);

// The recording device (tests): effects a recording device offers when it is
// opened from now on (PLAT_HAPTIC_...), and what it was last told.
void plat_haptic_recorder_set_effects(uint32_t effects);
struct PlatHapticRecord {
  uint32_t sends;     // effects sent since it opened (constant or spring-damper)
  bool playing;       // an effect is playing (sent and not stopped)
  float level;        // the last constant level, or the spring coefficient
  float damper;       // the last damper coefficient (fallback)
  uint32_t length_ms; // the last length
  int autocentre;     // last autocentre set, -1 when never
};
PlatHapticRecord plat_haptic_recorded();
