// Services every subsystem uses: the debug print, the memory reports and the
// shared millisecond interval timer.
#pragma once
#include <cstdint>

// Writes text unchanged to the debug output; returns 0.
int debug_print(const char* text);
// printf-style convenience around debug_print (one formatted line at a time).
int debug_printf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// "Total memory", "Free memory", "Used memory" lines; remembers free memory.
void report_memory_totals();
// "--- Memory: Used ... Free ... Last ..." with the memory taken since the
// previous report; remembers free memory.
void report_memory_usage();

// Available physical memory in bytes at the previous memory report; the
// scenario loader reads it to report what a scenario took.
extern uint64_t LastFreeMemory;

// Milliseconds of the real clock since the previous call by anyone (one shared
// previous tick), modulo 2^32; the virtual clock of --fixed-frame-ms never
// moves it, because stage times measure the cost of work.
uint32_t elapsed_ms();
