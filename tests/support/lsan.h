// Programs that tests run check their own leaks at exit in sanitizer builds.
// The desktop libraries' own leaks are suppressed by library name
// (lsan_third_party.supp); the windowed programs keep the OpenGL driver
// loaded until the end (sanitizer builds only), so the check can still name
// it and finds its memory reachable.
#pragma once

// Prefix of a shell command that runs a program with those suppressions.
#define LSAN_THIRD_PARTY \
  "LSAN_OPTIONS=suppressions=" DT_SOURCE_DIR "/tests/support/lsan_third_party.supp:print_suppressions=0 "
