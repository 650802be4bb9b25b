// The allocator's settings on Linux (glibc), and the clocks and file opening
// of the frame-time log.
#include "platform/plat_perf.h"

#include <malloc.h>

#include <ctime>

#include "platform/os_perf.h"

void plat_tune_allocator() {
  // Fixed thresholds also stop glibc from moving them as blocks come and go.
  // 32 MiB is the largest mmap threshold a 64-bit glibc takes.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

static double clock_ms(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double os_wall_ms() { return clock_ms(CLOCK_MONOTONIC); }

double os_thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

FILE* os_open_for_writing(const char* name) { return fopen(name, "wb"); }
