// The allocator's settings and the frame-time log on Windows.
#include "platform/plat_perf.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/win32_text.h"

// The Windows heap keeps freed blocks for reuse by itself: nothing to set.
void plat_tune_allocator() {}

static FILE* FrameLog = nullptr;
static uint64_t FrameNumber = 0;
static double LastWallMs = 0, LastCpuMs = 0;

static double wall_ms() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// CPU time of the calling (main) thread.
static double cpu_ms() {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  uint64_t k = (uint64_t(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
  uint64_t u = (uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  return double(k + u) / 1e4;
}

bool plat_frame_log_open() {
  const char* name = getenv("DRIVETEST_FRAME_LOG");
  if (!name || !name[0]) return true;
  plat_frame_log_close();
  FrameLog = _wfopen(win32_wide(name).c_str(), L"wb");
  if (!FrameLog) return false;
  fputs("# frame\twall_ms\tcpu_ms\ttriangles\n", FrameLog);
  FrameNumber = 0;
  LastWallMs = wall_ms();
  LastCpuMs = cpu_ms();
  return true;
}

void plat_frame_log_frame(uint32_t triangles) {
  if (!FrameLog) return;
  double wall = wall_ms(), cpu = cpu_ms();
  fprintf(FrameLog, "%llu\t%.3f\t%.3f\t%u\n", static_cast<unsigned long long>(++FrameNumber), wall - LastWallMs,
          cpu - LastCpuMs, unsigned(triangles));
  LastWallMs = wall;
  LastCpuMs = cpu;
}

void plat_frame_log_close() {
  if (FrameLog) fclose(FrameLog);
  FrameLog = nullptr;
}
