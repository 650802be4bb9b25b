// What the frame-time log (frame_log.cpp) needs of the operating system; one
// implementation per system in platform/posix/perf.cpp and platform/win32/perf.cpp.
#pragma once
#include <cstdio>

// A monotonic clock, in milliseconds from an arbitrary start.
double os_wall_ms();
// The CPU time the calling (main) thread has used, in milliseconds.
double os_thread_cpu_ms();
// Opens name (UTF-8, as given) for writing in binary mode; null on failure.
FILE* os_open_for_writing(const char* name);
