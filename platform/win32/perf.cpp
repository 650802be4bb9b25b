// The allocator's settings on Windows, and the clocks and file opening of
// the frame-time log.
#include "platform/plat_perf.h"

#include <windows.h>

#include <cstdio>

#include "platform/os_perf.h"
#include "platform/win32/win32_text.h"

// The Windows heap keeps freed blocks for reuse by itself: nothing to set.
void plat_tune_allocator() {}

double os_wall_ms() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// CPU time of the calling (main) thread.
double os_thread_cpu_ms() {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  uint64_t k = (uint64_t(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
  uint64_t u = (uint64_t(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  return double(k + u) / 1e4;
}

FILE* os_open_for_writing(const char* name) { return _wfopen(win32_wide(name).c_str(), L"wb"); }
