// The sample world, generated once per test program into a temporary folder,
// and a working directory switched into a world for the loaders (they find
// their files by paths relative to it) with the memory graphics device and
// a capture of the debug output.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "common/services.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "platform/plat_files.h"
#include "support/temp_dir.h"
#include "tools/worldgen/track_design.h"
#include "tools/worldgen/worldgen.h"

struct SampleWorld {
  TempDir dir;
  std::string root;
  worldgen::TrackDescription desc;
  worldgen::TrackDesign design;
  worldgen::WorldOutput out;
  worldgen::WorldSummary summary;
  double seconds = 0;
  bool ok = false;
  std::string error;

  SampleWorld() {
    root = dir.file("world");
    if (!worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error)) return;
    if (!worldgen::design_track(desc, &design, &error)) return;
    auto t0 = std::chrono::steady_clock::now();
    ok = worldgen::generate_world(desc, root, &out, &summary, &error);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  bool has(const std::string& path) const {
    for (const worldgen::WrittenFile& f : out.files)
      if (f.path == path) return true;
    return false;
  }
  // Host path of a data path below the world (components matched without
  // regard to case, as the programs find them).
  std::string host(const std::string& path) const { return plat_resolve_path((root + "/" + path).c_str()); }
};

inline const SampleWorld& sample_world() {
  static SampleWorld world;
  return world;
}

// While alive: the working directory is the world, the debug output goes to
// a file as well, and the memory graphics device is up (init_graphics loads
// the world's standard textures).
struct InWorld {
  std::string previous;
  TempDir log_dir;
  std::string log_path;
  bool device = false;

  explicit InWorld(const std::string& root, bool graphics = true) {
    char cwd[4096];
    previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
    log_path = log_dir.file("debug.txt");
    setenv("DRIVETEST_DEBUG_LOG", log_path.c_str(), 1);
    if (chdir(root.c_str()) != 0) return;
    if (graphics) {
      plat_set_backend(PLAT_BACKEND_HEADLESS);
      device = init_graphics(800, 600);
    }
  }
  ~InWorld() {
    release_scenario();
    if (device) release_graphics();
    unsetenv("DRIVETEST_DEBUG_LOG");
    if (chdir(previous.c_str()) != 0) std::abort();
  }
  std::string log() const { return read_file_bytes(log_path); }
};
