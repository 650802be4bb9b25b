// The helpers every stage of the scenario loader shares: paths into the
// scenario's folders and the debug line of a damaged file.
#include "graphics/scenario_load.h"

#include "common/services.h"

#include <cstdarg>
#include <cstdio>

bool scenario_path(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, 256, format, args);
  va_end(args);
  return n >= 0 && n < 256;
}

void report_damaged_file(const char* path) { debug_printf("Loading \"%s\" failed !\n", path); }
