// Terminal keys and Ctrl+C for console modes, on POSIX termios and signals.
#include "platform/plat_console.h"

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// Set only by the SIGINT handler while a console mode runs; plat_console_begin clears it.
static volatile sig_atomic_t Interrupted = 0;
static bool TerminalChanged = false;
static termios SavedTerminal;

static void on_interrupt(int) { Interrupted = 1; }

void plat_console_begin() {
  Interrupted = 0;
  signal(SIGINT, on_interrupt);
  // Terminal settings change only for a terminal on stdin, and TerminalChanged records whether
  // they did, so plat_console_end restores only what was changed.
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &SavedTerminal) == 0) {
    termios raw = SavedTerminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    // VMIN 0 and VTIME 0 make read return at once, even with no key waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    TerminalChanged = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

int plat_console_key() {
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  // Returns a byte 0 ... 255, -1 when nothing waits or read fails, and -2 at end of input.
  if (poll(&p, 1, 0) <= 0) return -1;
  if (!(p.revents & (POLLIN | POLLHUP))) return -2;
  unsigned char c;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  return n == 1 ? c : n == 0 ? -2 : -1;
}

bool plat_console_interrupted() { return Interrupted != 0; }

void plat_console_end() {
  if (TerminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
  TerminalChanged = false;
  signal(SIGINT, SIG_DFL);
}

void plat_sleep_ms(uint32_t ms) {
  timespec t = {time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // On a signal nanosleep leaves the remaining time in t, so a Ctrl+C does not cut the sleep
  // short; for example, 2500 ms gives {2 s, 500000000 ns}.
  while (nanosleep(&t, &t) != 0) {
  }
}
