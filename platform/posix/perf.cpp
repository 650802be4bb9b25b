// The allocator's settings and the frame-time log on Linux (glibc).
#include "platform/plat_perf.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

void plat_tune_allocator() {
  // Fixed thresholds also stop glibc from moving them as blocks come and go.
  // 32 MiB is the largest mmap threshold a 64-bit glibc takes.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

static FILE* FrameLog = nullptr;
static uint64_t FrameNumber = 0;
static double LastWallMs = 0, LastCpuMs = 0;

static double clock_ms(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

bool plat_frame_log_open() {
  const char* name = getenv("DRIVETEST_FRAME_LOG");
  if (!name || !name[0]) return true;
  plat_frame_log_close();
  FrameLog = fopen(name, "wb");
  if (!FrameLog) return false;
  fputs("# frame\twall_ms\tcpu_ms\ttriangles\n", FrameLog);
  FrameNumber = 0;
  LastWallMs = clock_ms(CLOCK_MONOTONIC);
  LastCpuMs = clock_ms(CLOCK_THREAD_CPUTIME_ID);
  return true;
}

void plat_frame_log_frame(uint32_t triangles) {
  if (!FrameLog) return;
  double wall = clock_ms(CLOCK_MONOTONIC), cpu = clock_ms(CLOCK_THREAD_CPUTIME_ID);
  fprintf(FrameLog, "%llu\t%.3f\t%.3f\t%u\n", static_cast<unsigned long long>(++FrameNumber), wall - LastWallMs,
          cpu - LastCpuMs, unsigned(triangles));
  LastWallMs = wall;
  LastCpuMs = cpu;
}

void plat_frame_log_close() {
  if (FrameLog) fclose(FrameLog);
  FrameLog = nullptr;
}
