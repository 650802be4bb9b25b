// Operating-system services of the platform layer: debug output, the millisecond
// tick (real or virtual), physical memory figures, local and UTC time, the
// current directory. Nothing here knows about the simulator.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes text unchanged to stderr and, when the environment variable
// DRIVETEST_DEBUG_LOG names a file, appends it to that file too.
void plat_debug_output(const char* text);

// Millisecond tick, modulo 2^32. Real mode: a monotonic clock. Virtual mode:
// a counter that only plat_clock_advance moves, so runs are reproducible.
uint32_t plat_tick_ms();
void plat_clock_set_virtual(bool on);  // switching resets the virtual tick to 0
bool plat_clock_is_virtual();
void plat_clock_advance(uint32_t ms);  // virtual mode only; ignored otherwise
// Millisecond tick of the monotonic clock in every mode, modulo 2^32: the cost
// of work is real time even when the simulated time is virtual.
uint32_t plat_real_tick_ms();

// Physical memory in bytes: total and available (MemTotal, MemAvailable of
// /proc/meminfo on Linux, GlobalMemoryStatusEx on Windows). False when the figures cannot be read (both set to 0).
bool plat_memory_status(uint64_t* total, uint64_t* available);

// Calendar time, field for field as the drive log and file names need it.
struct PlatTime {
  int year;     // e.g. 2004
  int month;    // 1 ... 12
  int day;      // 1 ... 31
  int weekday;  // 0 = Sunday
  int hour, minute, second, millisecond;
};
void plat_local_time(PlatTime* out);
void plat_utc_time(PlatTime* out);
// Milliseconds since 1970-01-01 00:00:00 UTC.
int64_t plat_utc_ms_since_epoch();

// SIGINT and SIGTERM as a request to end the drive: the first one only sets
// a flag that the main loop reads, so the frame in progress, the drive log
// and the stream finish normally; a second one ends the program at once (the
// signal's default action), for a program that no longer reaches its loop.
void plat_catch_stop_signals();
// The signal number of the first stop request, 0 while there is none.
// On Windows the console's events count as signals: Ctrl+C as SIGINT;
// Ctrl+Break, closing the console, logging off and shutting down as SIGTERM.
int plat_stop_signal();
// The name of a signal ("Interrupt", "Terminated").
const char* plat_signal_name(int signal_number);
// The text of a system error number: an errno value, or on Windows also a
// Winsock error, worded as on Linux ("Connection refused").
const char* plat_error_text(int error);

// Current working directory as a zero-terminated string cut to size - 1
// characters; returns the length written (0 on failure, out = "").
size_t plat_current_directory(char* out, size_t size);
