// The command-line options of our own.
#include "app/options.h"

#include "app/config.h"

#include <cstdio>
#include <cstring>

// A frame longer than a minute is no frame.
static const uint32_t MaxFixedFrameMs = 60000;

// Whole decimal number 1 ... max.
static bool parse_count(const char* text, uint32_t max, uint32_t* out) {
  // Null or empty text fails at once; otherwise the digits are summed in 64 bits so the running
  // value cannot overflow before it is compared with max.
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + uint64_t(*p - '0');
    // Comparing after every digit rejects a too-large number as soon as it passes max: with max
    // 60000, "60001" fails at its last digit, and a long run of digits never grows beyond max
    // times 10 plus 9.
    if (v > max) return false;
  }
  // Zero is refused after the loop, so "0" and "000" fail, while leading zeros are accepted: "007"
  // gives 7.
  if (v == 0) return false;
  *out = uint32_t(v);
  return true;
}

// Reads the arguments left to right and returns false at the first bad one, so out may already
// hold the options before it. A repeated option keeps its last value, and --help does not stop the
// scan: an unknown option after it still fails.
bool parse_program_options(int argc, char** argv, ProgramOptions* out, bool* help, char* error, size_t size) {
  *out = ProgramOptions{false, false, 0, nullptr, 0, nullptr, nullptr, false, false, nullptr, nullptr};
  *help = false;
  if (error && size) error[0] = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--headless") == 0) {
      out->headless = true;
    } else if (strcmp(a, "--windowed") == 0) {
      out->windowed = true;
    } else if (strcmp(a, "--script") == 0) {
      // An empty following argument counts as missing, but one starting with "--" is taken as the
      // file name, so "--script --headless" names a file "--headless".
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--script needs a file name");
        return false;
      }
      // The stored pointers point into argv itself, so they stay usable only as long as argv does.
      out->script = argv[++i];
    } else if (strcmp(a, "--audio-out") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--audio-out needs a file name");
        return false;
      }
      out->audio_out = argv[++i];
    } else if (strcmp(a, "--record-script") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--record-script needs a file name");
        return false;
      }
      out->record_script = argv[++i];
    } else if (strcmp(a, "--ffb-log") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--ffb-log needs a file name");
        return false;
      }
      out->ffb_log = argv[++i];
    } else if (strcmp(a, "--list-controllers") == 0) {
      out->list_controllers = true;
    } else if (strcmp(a, "--list-signs") == 0) {
      out->list_signs = true;
    } else if (strcmp(a, "--scenario") == 0) {
      // The name becomes a folder and file name: nothing that could lead
      // out of the Scenarios folder.
      if (i + 1 >= argc || !valid_scenario_name(argv[i + 1])) {
        // The rejected name is quoted only when one follows: with a name, the message ends in (not
        // "NAME"); at the end of argv the three conditional parts are all empty.
        snprintf(error, size, "--scenario needs a scenario name of 1 ... %i letters, digits, '_' and '-'%s%s%s",
                 MaxScenarioName, i + 1 < argc ? " (not \"" : "", i + 1 < argc ? argv[i + 1] : "",
                 i + 1 < argc ? "\")" : "");
        return false;
      }
      out->scenario = argv[++i];
    } else if (strcmp(a, "--fixed-frame-ms") == 0) {
      // parse_count writes the value itself, and the i++ below skips it only after it was
      // accepted; "60001" exceeds MaxFixedFrameMs and fails.
      if (i + 1 >= argc || !parse_count(argv[i + 1], MaxFixedFrameMs, &out->fixed_frame_ms)) {
        snprintf(error, size, "--fixed-frame-ms needs a whole number of milliseconds, 1 ... %u", MaxFixedFrameMs);
        return false;
      }
      i++;
    } else if (strcmp(a, "--frames") == 0) {
      // 0 is refused here because a FrameLimit of 0 means no limit.
      if (i + 1 >= argc || !parse_count(argv[i + 1], UINT32_MAX, &out->frames)) {
        snprintf(error, size, "--frames needs a whole number of frames, 1 ... %u", UINT32_MAX);
        return false;
      }
      i++;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      *help = true;
    } else {
      snprintf(error, size, "unknown option \"%s\"", a);
      return false;
    }
  }
  return true;
}

bool check_headless_end(const ProgramOptions& options, bool script_presses_escape, char* error, size_t size,
                        char* warning, size_t warning_size) {
  // The warning is cleared first so that after any true result the caller can test its first
  // character.
  if (warning && warning_size) warning[0] = 0;
  // A window drive ends by Escape, and --frames always ends a drive, so only a headless drive
  // without it needs a script.
  if (!options.headless || options.frames) return true;
  if (!options.script) {
    snprintf(error, size, "--headless needs --script FILE or --frames N: without them the drive would never end");
    return false;
  }
  // This is not an error: the result stays true and the caller prints the warning and starts the
  // drive anyway.
  if (!script_presses_escape)
    snprintf(warning, warning_size,
             "warning: %s never presses Escape (keydown 0x01) and --frames is not given: the drive will not end",
             options.script);
  return true;
}

const char* program_usage() {
  return "usage: drivetest [--headless] [--windowed] [--fixed-frame-ms N] [--script FILE] [--frames N]\n"
         "                 [--audio-out FILE] [--record-script FILE] [--ffb-log FILE]\n"
         "                 [--scenario NAME]\n"
         "       drivetest --list-controllers\n"
         "       drivetest --list-signs [--scenario NAME]\n"
         "  --headless          no window and no GPU; input comes only from the script\n"
         "  --windowed          keep the 800 x 600 window instead of going full screen\n"
         "  --fixed-frame-ms N  every frame lasts exactly N ms of a virtual clock\n"
         "  --script FILE       timed input events (format in docs/running.md)\n"
         "  --frames N          end the drive after N frames, as if Escape were pressed\n"
         "  --audio-out FILE    also write the sound as played to a WAV file (48 kHz, 16-bit stereo)\n"
         "  --record-script FILE  write the drive's live input as a script that replays it\n"
         "  --ffb-log FILE      write the wheel's force per frame as CSV (time_ms,steer_deg,speed_kmh,\n"
         "                      torque_nm,level,clipped), with or without a force-feedback wheel\n"
         "  --scenario NAME     drive the scenario Scenarios\\NAME instead of Config.ini's\n"
         "                      [Scenario] Name (Vexar when not set)\n"
         "  --list-controllers  list the input devices with their axes, show the wheel's raw\n"
         "                      axis values until Escape or Ctrl+C\n"
         "  --list-signs        load the scenario headless and print its signs (place on the\n"
         "                      track, lane named), the track and the drive settings as CSV\n"
         "Runs in the working directory that holds Config.ini, Autos, Scenarios and stdstuff.\n";
}
