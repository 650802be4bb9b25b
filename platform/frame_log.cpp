// The frame-time log (DRIVETEST_FRAME_LOG=FILE): one line per frame with its
// wall-clock and main-thread CPU milliseconds and the triangles drawn. The
// clocks and the file's opening come from the system's own file (os_perf.h).
#include "platform/plat_perf.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os_perf.h"

static FILE* FrameLog = nullptr;
static uint64_t FrameNumber = 0;
static double LastWallMs = 0, LastCpuMs = 0;

bool plat_frame_log_open() {
  const char* name = getenv("DRIVETEST_FRAME_LOG");
  if (!name || !name[0]) return true;
  plat_frame_log_close();
  FrameLog = os_open_for_writing(name);
  if (!FrameLog) return false;
  fputs("# frame\twall_ms\tcpu_ms\ttriangles\n", FrameLog);
  FrameNumber = 0;
  LastWallMs = os_wall_ms();
  LastCpuMs = os_thread_cpu_ms();
  return true;
}

void plat_frame_log_frame(uint32_t triangles) {
  if (!FrameLog) return;
  double wall = os_wall_ms(), cpu = os_thread_cpu_ms();
  fprintf(FrameLog, "%llu\t%.3f\t%.3f\t%u\n", static_cast<unsigned long long>(++FrameNumber), wall - LastWallMs,
          cpu - LastCpuMs, unsigned(triangles));
  LastWallMs = wall;
  LastCpuMs = cpu;
}

void plat_frame_log_close() {
  if (FrameLog) fclose(FrameLog);
  FrameLog = nullptr;
}
