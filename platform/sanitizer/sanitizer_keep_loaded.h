// Sanitizer builds only: keeps the shared libraries loaded so far in memory
// until the program ends. The exit-time leak check can name a library only
// while it is loaded, and the system libraries' own leaks are suppressed by
// library name; the OpenGL driver would otherwise be unloaded when the window
// closes and its leaks reported from an unknown module.
#pragma once

void sanitizer_keep_loaded_libraries();
