// Tests that draw through the OpenGL driver in their own process: the driver's
// libraries stay loaded until the program ends, so that the exit-time leak
// check can still name them (its allocations that it never frees are
// suppressed by library name).
#pragma once
#include <dlfcn.h>

#include <fstream>
#include <string>

// Keeps every graphics driver library loaded until the program ends.
inline void pin_driver_libraries() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string lib = line.substr(slash);
    if (lib.find("dri") != std::string::npos || lib.find("mesa") != std::string::npos ||
        lib.find("LLVM") != std::string::npos || lib.find("gallium") != std::string::npos ||
        lib.find("glapi") != std::string::npos)
      dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}
