// The sample world as the worldgen program makes it, made once per test
// program in a temporary folder (test programs built with DT_BIN_DIR).
#pragma once
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

// The world's folder, or an empty text when worldgen failed.
inline const std::string& sample_world() {
  static TempDir dir;
  static std::string root = [] {
    std::string r = dir.file("world");
    std::string command = std::string(DT_BIN_DIR) + "/tools/worldgen '" + r + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? r : std::string();
  }();
  return root;
}
