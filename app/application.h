// The program's spine: the one window and its message pump, the window
// procedure that turns key messages into the frame's key state, and the fixed
// start-up, session and shut-down order of the subsystems.
#pragma once
#include "platform/plat_window.h"

#include <cstdint>

extern PlatWindow MainWindow;  // the only window; nullptr before creation and after destruction

// Key messages of the current frame; the controller poll clears them just
// before it drains the message queue, so after the poll they hold the last
// key-down and the last character of this frame.
extern int32_t LastKey;   // virtual-key code: low 8 bits of the key-down's wparam, sign-extended
extern uint8_t LastChar;  // character code: low 8 bits of the character message's wparam
extern uint8_t KeyEvent;  // 1 when a key-down or a character arrived

// The drive that start-up asks for.
struct SessionRequest {
  char ScenarioName[64];  // folder and base name under Scenarios
  char CarName[64];       // the test driver's car folder under Autos
  int32_t TrackNumber;    // zero-based; the scenario's track file TrackNumber + 1
};

// Window procedure of the window class: key-down and character messages fill
// the key state, close requests are ignored, paint fills the window with
// colour 0x202040 (red 64, green 32, blue 32).
intptr_t main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Handles at most one queued message; true when it handled one.
bool pump_one_message();
// Start-up, one session when the car catalogue holds a car, shut-down. False
// when the graphics device could not be set up (nothing else was started).
bool run_application();
// Fills the start-up request (scenario "Vexar", car "kzl", track 0) and runs
// one session with it.
void start_requested_session();
// The entry point's sequence: window class, window, show, hide the cursor,
// drain the queue, run_application, destroy the window. Returns the exit
// status: 0, or 1 when the graphics device could not be set up.
int run_program();
