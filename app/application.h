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

// Start-up, one session when the car catalogue holds a car, shut-down. False
// when the graphics device could not be set up (nothing else was started).
// pedal_on_slider: the combined pedal is on the controller's first slider
// (drivetest_slider) instead of its Y axis (drivetest).
bool run_application(bool pedal_on_slider);
// Fills the start-up request (scenario "Vexar", car "kzl", track 0) and runs
// one session with it.
void start_requested_session();
// The entry point's sequence: window class, window, show, hide the cursor,
// drain the queue, run_application, destroy the window. Returns the exit
// status: 0, or 1 when the graphics device could not be set up.
int run_program(bool pedal_on_slider);
