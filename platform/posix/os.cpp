// Debug output, the millisecond tick, memory figures, calendar time and the
// current directory on Linux.
#include "platform/plat_os.h"
#include "platform/plat_env.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

// Each text goes to stderr, flushed at once, and is appended to the file named by
// DRIVETEST_DEBUG_LOG when that is set and not empty. If the file cannot be opened, that copy is
// skipped.
void plat_debug_output(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
  const char* log_name = getenv("DRIVETEST_DEBUG_LOG");
  if (log_name && log_name[0]) {
    // Opened per line so that the file is complete whenever the program stops.
    FILE* f = fopen(log_name, "ab");
    if (f) {
      fputs(text, f);
      fclose(f);
    }
  }
}

uint32_t plat_real_tick_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  // Wraps to 0 after 2^32 ms, about 49.7 days. A difference taken in uint32_t stays correct across
  // the wrap.
  return uint32_t(ms);  // wraps like the Windows multimedia timer
}

// Both figures are in bytes. The result is false if either line is missing, and what was found is
// still stored.
bool plat_memory_status(uint64_t* total, uint64_t* available) {
  *total = 0;
  *available = 0;
  FILE* f = fopen("/proc/meminfo", "r");
  if (!f) return false;
  char line[256];
  bool have_total = false, have_available = false;
  while (fgets(line, sizeof line, f)) {
    unsigned long long kib = 0;
    // Example: "MemTotal: 16318480 kB" gives 16710123520 bytes.
    if (sscanf(line, "MemTotal: %llu kB", &kib) == 1) {
      *total = uint64_t(kib) * 1024u;
      have_total = true;
    } else if (sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
      *available = uint64_t(kib) * 1024u;
      have_available = true;
    }
  }
  fclose(f);
  return have_total && have_available;
}

// tm counts months from 0 and years from 1900; weekday 0 is Sunday. The millisecond is truncated,
// not rounded.
static void fill_time(const tm& t, long nsec, PlatTime* out) {
  out->year = t.tm_year + 1900;
  out->month = t.tm_mon + 1;
  out->day = t.tm_mday;
  out->weekday = t.tm_wday;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  out->millisecond = int(nsec / 1000000);
}

void plat_local_time(PlatTime* out) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  localtime_r(&ts.tv_sec, &t);
  fill_time(t, ts.tv_nsec, out);
}

void plat_utc_time(PlatTime* out) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  fill_time(t, ts.tv_nsec, out);
}

// Wall-clock time since 1970 UTC, so it jumps when the system clock is set.
int64_t plat_utc_ms_since_epoch() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

static volatile sig_atomic_t StopSignal = 0;

static void on_stop_signal(int signal_number) {
  // Only the first signal's number is kept. plat_stop_signal reads it, and it is 0 until a stop
  // signal arrives.
  if (StopSignal == 0) StopSignal = signal_number;
}

void plat_catch_stop_signals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress (the stream's connect) returns at once
  // and can see the request. SA_RESETHAND: the second signal is not caught.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int plat_stop_signal() { return StopSignal; }

// Copies at most size - 1 bytes and always ends with a terminator. Example: size 5 and "/home/x"
// give "/hom" and return 4. Returns 0, with out empty when size allows, on failure.
size_t plat_current_directory(char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = 0;
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer)) return 0;
  size_t n = strlen(buffer);
  if (n > size - 1) n = size - 1;
  memcpy(out, buffer, n);
  out[n] = 0;
  return n;
}

const char* plat_signal_name(int signal_number) { return strsignal(signal_number); }

const char* plat_error_text(int error) { return strerror(error); }

// A null value removes the variable; an existing value is replaced.
bool plat_set_env(const char* name, const char* value) {
  return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}
