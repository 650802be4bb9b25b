// The experimenter's keyboard commands with their switches and measurements:
// the HUD's display switches, the marker display time, the acceleration
// measurement and the live car parameter editor. The commands change them;
// the HUD reads them.
// The marker number itself lives with the drive log (Marker), the speedometer
// switch with the settings (ShowSpeedometer), the free camera switch with the
// cameras (FreeCameraOn).
#pragma once
#include <cstdint>

extern float MarkerShowTime;  // s: while above 0 the HUD shows Marker; every marker command sets 4.0
extern bool DebugTextOn;      // HUD debug lines; cleared when the session starts

// Acceleration measurement of the viewed car.
extern bool AccelTestOn;  // measurement shown and running
extern float AccelClock;  // s since the viewed car last moved at 0.1 m/s or slower
extern float Time100;     // s: AccelClock when the car first went faster than 27.77 m/s (0 = not yet)
extern float Time200;     // likewise 55.55 m/s
extern float Time300;     // likewise 83.33 m/s
extern float Speed40;     // km/h: speed when AccelClock first reached 40 s (0 = not yet)

// Live editor of the viewed car's parameters.
extern bool EditorOn;       // editor shown and its keys active
extern int32_t EditIndex;   // selected parameter 0 ... 32
const int32_t EditParamCount = 33;

// Clears the measurement values (AccelClock, Time100, Time200, Time300,
// Speed40): at run set-up and by the reset key.
void clear_accel_measurement();

// Once per frame, right after the controller poll: advances the acceleration
// measurement of the viewed car, then runs the key commands of each key-down
// and character message of the frame in their order (FrameKeys). The flag
// keys (V, P, F5, D, R) act on the first key-down of each press.
void handle_commands();

// The acceleration measurement's step for a viewed car at speed v (m/s) in a
// frame of dt seconds (what handle_commands does while AccelTestOn).
void step_accel_measurement(float v, float dt);
