// The command-line options of our own.
#include "app/options.h"

#include <cstdio>
#include <cstring>

// A frame longer than a minute is no frame.
static const uint32_t MaxFixedFrameMs = 60000;

static bool parse_frame_ms(const char* text, uint32_t* out) {
  if (!text || !*text) return false;
  uint32_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + uint32_t(*p - '0');
    if (v > MaxFixedFrameMs) return false;
  }
  if (v == 0) return false;
  *out = v;
  return true;
}

bool parse_program_options(int argc, char** argv, ProgramOptions* out, bool* help, char* error, size_t size) {
  *out = ProgramOptions{false, false, 0, nullptr, nullptr, false};
  *help = false;
  if (error && size) error[0] = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--headless") == 0) {
      out->headless = true;
    } else if (strcmp(a, "--windowed") == 0) {
      out->windowed = true;
    } else if (strcmp(a, "--script") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--script needs a file name");
        return false;
      }
      out->script = argv[++i];
    } else if (strcmp(a, "--record-script") == 0) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        snprintf(error, size, "--record-script needs a file name");
        return false;
      }
      out->record_script = argv[++i];
    } else if (strcmp(a, "--list-controllers") == 0) {
      out->list_controllers = true;
    } else if (strcmp(a, "--fixed-frame-ms") == 0) {
      if (i + 1 >= argc || !parse_frame_ms(argv[i + 1], &out->fixed_frame_ms)) {
        snprintf(error, size, "--fixed-frame-ms needs a whole number of milliseconds, 1 ... %u", MaxFixedFrameMs);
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

const char* program_usage() {
  return "usage: drivetest [--headless] [--windowed] [--fixed-frame-ms N] [--script FILE] [--record-script FILE]\n"
         "       drivetest --list-controllers\n"
         "  --headless          no window and no GPU; input comes only from the script\n"
         "  --windowed          keep the 800 x 600 window instead of going full screen\n"
         "  --fixed-frame-ms N  every frame lasts exactly N ms of a virtual clock\n"
         "  --script FILE       timed input events (format in README.md)\n"
         "  --record-script FILE  write the drive's live input as a script that replays it\n"
         "  --list-controllers  list the input devices with their axes, show the wheel's raw\n"
         "                      axis values until Escape or Ctrl+C\n"
         "Runs in the working directory that holds Config.ini, Autos, Scenarios and stdstuff.\n";
}
