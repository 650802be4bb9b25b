// Debug print, memory reports and the shared interval timer.
#include "common/services.h"

#include "platform/plat_os.h"

#include <cstdarg>
#include <cstdio>

uint64_t LastFreeMemory = 0;
static uint32_t PreviousTick = 0;

// Bytes to megabytes (2^-20).
static const double BytesToMb = 0.00000095367431640625;

int debug_print(const char* text) {
  plat_debug_output(text);
  return 0;
}

int debug_printf(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return debug_print(line);
}

void report_memory_totals() {
  uint64_t total = 0, free = 0;
  plat_memory_status(&total, &free);
  debug_print("---------------\n");
  debug_printf("Total memory: %.2f Mb\nFree memory: %.2f Mb\n", double(total) * BytesToMb, double(free) * BytesToMb);
  debug_printf("Used memory: %.2f Mb\n", double(total - free) * BytesToMb);
  LastFreeMemory = free;
}

void report_memory_usage() {
  uint64_t total = 0, free = 0;
  plat_memory_status(&total, &free);
  // Memory taken since the previous report as a signed 32-bit difference of
  // byte counts: negative when memory was given back.
  int32_t last = int32_t(uint32_t(LastFreeMemory - free));
  debug_printf("--- Memory: Used %.2f Mb Free %.2f Mb Last %.2f Mb\n", double(total - free) * BytesToMb,
               double(free) * BytesToMb, double(last) * BytesToMb);
  LastFreeMemory = free;
}

uint32_t elapsed_ms() {
  uint32_t now = plat_real_tick_ms();
  uint32_t d = now - PreviousTick;
  PreviousTick = now;
  return d;
}
