// Keys and Ctrl+C for console modes, on the Windows console (or a pipe or
// file as standard input).
#include "platform/plat_console.h"

#include <windows.h>

#include <conio.h>
#include <io.h>

static volatile LONG Interrupted = 0;

static BOOL WINAPI on_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&Interrupted, 1);
  return TRUE;
}

void plat_console_begin() {
  InterlockedExchange(&Interrupted, 0);
  SetConsoleCtrlHandler(on_interrupt, TRUE);
}

int plat_console_key() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  switch (GetFileType(in)) {
    case FILE_TYPE_CHAR:
      // The console: keys without echo or waiting for Enter.
      if (!_kbhit()) return -1;
      return _getch() & 0xff;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      if (!PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr)) return -2;  // the writer has gone
      if (waiting == 0) return -1;
      unsigned char c;
      DWORD n = 0;
      return ReadFile(in, &c, 1, &n, nullptr) && n == 1 ? c : -2;
    }
    case FILE_TYPE_DISK: {
      unsigned char c;
      return _read(0, &c, 1) == 1 ? c : -2;
    }
    default:
      return -2;
  }
}

bool plat_console_interrupted() { return Interrupted != 0; }

void plat_console_end() { SetConsoleCtrlHandler(on_interrupt, FALSE); }

void plat_sleep_ms(uint32_t ms) { Sleep(ms); }
