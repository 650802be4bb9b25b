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
  uint32_t frames;          // --frames N: the drive ends after N frames as if Escape were pressed; 0 = no limit
  const char* audio_out;    // --audio-out FILE: also write the played sound to this WAV file; nullptr = none
  const char* record_script;  // --record-script FILE: the drive's live input as a script; nullptr = none
  bool list_controllers;    // --list-controllers: list the devices, show the wheel's raw axes, exit
  bool list_signs;          // --list-signs: the scenario's signs, track and settings as CSV, exit
  const char* ffb_log;      // --ffb-log FILE: one CSV line per frame of the wheel's force; nullptr = none
  const char* scenario;     // --scenario NAME: the scenario instead of Config.ini's; nullptr = Config.ini's
};

// Reads argv[1 ...]. False on an unknown option or a bad value, with the
// reason in error. help is set by --help / -h (then the result is true).
bool parse_program_options(int argc, char** argv, ProgramOptions* out, bool* help, char* error, size_t size);
// A headless drive needs an end it can reach: false (with the reason in error)
// for --headless with neither a script nor --frames. warning receives a line
// (else "") for a headless script that never presses Escape without --frames.
bool check_headless_end(const ProgramOptions& options, bool script_presses_escape, char* error, size_t size,
                        char* warning, size_t warning_size);
// Usage text for --help and after an error.
const char* program_usage();
