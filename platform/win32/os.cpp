// Debug output, the millisecond tick, memory figures, calendar time, the stop
// request and the current directory on Windows.
#include "platform/plat_os.h"
#include "platform/plat_env.h"

#include <winsock2.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_text.h"

void plat_debug_output(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
  const char* log_name = getenv("DRIVETEST_DEBUG_LOG");
  if (log_name && log_name[0]) {
    // Opened per line so that the file is complete whenever the program stops.
    FILE* f = _wfopen(win32_wide(log_name).c_str(), L"ab");
    if (f) {
      fputs(text, f);
      fclose(f);
    }
  }
}

uint32_t plat_real_tick_ms() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t ticks = uint64_t(now.QuadPart), per_second = uint64_t(frequency.QuadPart);
  uint64_t ms = ticks / per_second * 1000u + ticks % per_second * 1000u / per_second;
  return uint32_t(ms);  // wraps like the multimedia timer
}

bool plat_memory_status(uint64_t* total, uint64_t* available) {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) {
    *total = 0;
    *available = 0;
    return false;
  }
  *total = status.ullTotalPhys;
  *available = status.ullAvailPhys;
  return true;
}

static void fill_time(const SYSTEMTIME& t, PlatTime* out) {
  out->year = t.wYear;
  out->month = t.wMonth;
  out->day = t.wDay;
  out->weekday = t.wDayOfWeek;
  out->hour = t.wHour;
  out->minute = t.wMinute;
  out->second = t.wSecond;
  out->millisecond = t.wMilliseconds;
}

void plat_local_time(PlatTime* out) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  fill_time(t, out);
}

void plat_utc_time(PlatTime* out) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  fill_time(t, out);
}

int64_t plat_utc_ms_since_epoch() {
  FILETIME t;
  GetSystemTimePreciseAsFileTime(&t);
  uint64_t stamp = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return int64_t((stamp - Win32EpochDifference) / 10000u);
}

// The console's stop requests under the numbers and names a POSIX system
// gives them: Ctrl+C is SIGINT; Ctrl+Break, closing the console, logging off
// and shutting down are SIGTERM.
static volatile LONG StopSignal = 0;

static BOOL WINAPI on_console_event(DWORD event) {
  int signal_number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  if (InterlockedCompareExchange(&StopSignal, signal_number, 0) != 0) {
    // The second request ends the program at once, as the default would.
    return FALSE;
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process when this returns (or after 5 s): the main
    // loop's frame, drive log and stream finish meanwhile, and its exit ends
    // this wait.
    Sleep(10000);
  }
  return TRUE;
}

void plat_catch_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

int plat_stop_signal() { return int(StopSignal); }

const char* plat_signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "Interrupt";
    case SIGTERM:
      return "Terminated";
    default:
      return "Unknown signal";
  }
}

size_t plat_current_directory(char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = 0;
  wchar_t buffer[4096];
  DWORD n = GetCurrentDirectoryW(4096, buffer);
  if (n == 0 || n >= 4096) return 0;
  std::string utf8 = win32_utf8(buffer);
  size_t length = utf8.size() > size - 1 ? size - 1 : utf8.size();
  memcpy(out, utf8.data(), length);
  out[length] = 0;
  return length;
}

// Texts of Winsock's error numbers as the C library of a POSIX system words
// them, so a failure line reads the same on every system.
const char* plat_error_text(int error) {
  switch (error) {
    case WSAECONNREFUSED:
      return "Connection refused";
    case WSAECONNRESET:
      return "Connection reset by peer";
    case WSAECONNABORTED:
      return "Software caused connection abort";
    case WSAENETUNREACH:
      return "Network is unreachable";
    case WSAEHOSTUNREACH:
      return "No route to host";
    case WSAENETDOWN:
      return "Network is down";
    case WSAETIMEDOUT:
      return "Connection timed out";
    case WSAEADDRINUSE:
      return "Address already in use";
    case WSAEADDRNOTAVAIL:
      return "Cannot assign requested address";
    case WSAESHUTDOWN:
      return "Cannot send after transport endpoint shutdown";
    case WSAENOTCONN:
      return "Transport endpoint is not connected";
    case WSAEACCES:
      return "Permission denied";
    case WSAEMFILE:
      return "Too many open files";
    case WSAENOBUFS:
      return "No buffer space available";
    case WSAEINVAL:
      return "Invalid argument";
    case WSAENOTSOCK:
      return "Socket operation on non-socket";
    case WSAEWOULDBLOCK:
      return "Resource temporarily unavailable";
    case WSAEAFNOSUPPORT:
      return "Address family not supported by protocol";
    case WSANOTINITIALISED:
      return "Network subsystem not started";
    case EIO:
      return "Input/output error";
    default:
      return strerror(error);
  }
}

// The C library's copy of the environment, the one getenv reads; an empty
// value removes the variable.
bool plat_set_env(const char* name, const char* value) { return _putenv_s(name, value ? value : "") == 0; }
