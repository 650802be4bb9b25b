// The command-line options of our own. Without any, the program behaves as a
// plain start: sdl backend, full screen, real clock, real devices.
#pragma once
#include <cstddef>
#include <cstdint>

struct ProgramOptions {
  bool headless;            // --headless: no window, no GPU; input only from the script
  bool windowed;            // --windowed: keep the 800 x 600 window instead of full screen
  uint32_t fixed_frame_ms;  // --fixed-frame-ms N: every frame lasts N ms of a virtual clock; 0 = real clock
  const char* script;       // --script FILE: timed input events; nullptr = none
  const char* record_script;  // --record-script FILE: the drive's live input as a script; nullptr = none
  bool list_controllers;    // --list-controllers: list the devices, show the wheel's raw axes, exit
};

// Reads argv[1 ...]. False on an unknown option or a bad value, with the
// reason in error. help is set by --help / -h (then the result is true).
bool parse_program_options(int argc, char** argv, ProgramOptions* out, bool* help, char* error, size_t size);
// Usage text for --help and after an error.
const char* program_usage();
