// The script recorder: the input of a live drive written as input-script lines
// by frame number, with each frame's measured duration and the drive log's
// start clock, so that --script replays the drive exactly.
#include "platform/plat_script.h"

#include "platform/script_recorder.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static FILE* Recording = nullptr;
static uint32_t RecordFrame = 0;  // 0 before the first frame

bool plat_script_record_start(const char* path, char* error, size_t size) {
  plat_script_record_stop();
  Recording = path ? fopen(path, "wb") : nullptr;
  if (!Recording) {
    if (error && size) snprintf(error, size, "%s: cannot create (%s)", path ? path : "(none)", strerror(errno));
    return false;
  }
  RecordFrame = 0;
  fputs("# drivetest input recording: replay with --script\n", Recording);
  return true;
}

void recorder_event(const char* format, ...) {
  if (!Recording) return;
  fprintf(Recording, "frame %u ", RecordFrame);
  va_list args;
  va_start(args, format);
  vfprintf(Recording, format, args);
  va_end(args);
  fputc('\n', Recording);
}

void recorder_begin_frame() {
  if (!Recording) return;
  RecordFrame++;
  fflush(Recording);  // a crash keeps the drive up to the last frame
}

void plat_script_record_frame_ms(uint32_t ms) {
  if (!Recording) return;
  fprintf(Recording, "frame %u frametime %u\n", RecordFrame + 1, ms);
}

void plat_script_record_utc(int64_t utc_ms) {
  if (Recording) recorder_event("utc %" PRId64, utc_ms);
}

void plat_script_record_stop() {
  if (Recording) fclose(Recording);
  Recording = nullptr;
}
