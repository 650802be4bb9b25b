// The program's spine: the one window and the fixed start-up, session and
// shut-down order of the subsystems.
#pragma once
#include "platform/plat_window.h"

#include <cstdint>

extern PlatWindow MainWindow;  // the only window; nullptr before creation and after destruction

// The drive that start-up asks for.
struct SessionRequest {
  char ScenarioName[64];  // folder and base name under Scenarios
  char CarName[64];       // the test driver's car folder under Autos
  int32_t TrackNumber;    // zero-based; the scenario's track file TrackNumber + 1
};

// --scenario NAME: the scenario to load instead of Config.ini's [Scenario]
// Name; "" when not given. The caller checks it with valid_scenario_name.
extern char ScenarioOverride[64];
// True after a drive whose scenario could not be loaded (a missing folder
// included): the program ends with exit status 1.
extern bool ScenarioLoadFailed;

// Start-up, one session when the car catalogue holds a car, shut-down. False
// when the graphics device could not be set up (nothing else was started).
// pedal_on_slider: the combined pedal is on the controller's first slider
// (drivetest_slider) instead of its Y axis (drivetest).
bool run_application(bool pedal_on_slider);
// The start-up request: the scenario of ScenarioOverride, else Config.ini's
// [Scenario] Name ("Vexar" by default); car "kzl", track 0.
SessionRequest default_session_request();
// Runs one session with the start-up request.
void start_requested_session();
// The entry point's sequence: window class, window, show, hide the cursor,
// drain the queue, run_application, destroy the window. Returns the exit
// status: 0; 1 when the graphics device could not be set up or the scenario
// could not be loaded; 3 when the drive log could not be written.
int run_program(bool pedal_on_slider);
