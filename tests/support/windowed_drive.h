// A windowed drivetest run of a test: on the display when there is one,
// otherwise on SDL's offscreen driver (llvmpipe either way), in a world folder
// the test prepared, with its script s.txt and the virtual clock.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/lsan.h"
#include "support/temp_dir.h"

// Drives; the program's output goes to out.txt in the world folder. False, with
// a test failure that shows the output, when the program did not end with 0.
inline bool drive_windowed(const std::string& world, int frame_ms) {
  std::string video = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
  std::string run = "cd '" + world + "' && " LSAN_THIRD_PARTY + video + "'" DT_BIN_DIR
                    "/drivetest' --windowed --fixed-frame-ms " + std::to_string(frame_ms) +
                    " --script s.txt >out.txt 2>&1";
  int status = std::system(run.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  ADD_FAILURE() << read_file_bytes(world + "/out.txt");
  return false;
}
