// Tests that run a program, or a child test of their own program, on an X
// server of its own (xvfb-run), typing on it with xdotool.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

// A virtual screen of 800 x 600 pixels, 24-bit colour, on a free display number.
inline const char* const XvfbRun = "xvfb-run -a -s '-screen 0 800x600x24' ";

// True when the tool is on the PATH.
inline bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The path of the running test program, empty when it cannot be read.
inline std::string self_path() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::string();
  return std::string(self, size_t(n));
}
