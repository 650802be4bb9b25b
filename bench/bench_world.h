// The sample world that the benchmarks run in: worldgen writes it into a
// temporary folder, which becomes the working directory, and the program's
// graphics calls go to the memory device. Leaving restores the directory and
// deletes the folder.
#pragma once
#include "platform/plat_backend.h"
#include "platform/plat_files.h"
#include "tools/worldgen/worldgen.h"

#include <cstdlib>
#include <filesystem>
#include <string>

struct BenchWorld {
  std::filesystem::path dir, previous;
  std::string name;   // the scenario's name
  std::string error;  // why the world could not be made
  bool made = false;  // written and entered

  explicit BenchWorld(const char* prefix) {
    std::string folder = plat_make_temp_folder((std::string(prefix) + "_").c_str());
    if (folder.empty()) {
      error = "no temporary folder";
      return;
    }
    dir = folder;
    previous = std::filesystem::current_path();
    worldgen::TrackDescription desc;
    worldgen::WorldOutput out;
    worldgen::WorldSummary sum;
    if (!worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error) ||
        !worldgen::generate_world(desc, dir.string(), &out, &sum, &error))
      return;
    name = desc.name;
    std::filesystem::current_path(dir);
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    made = true;
  }
  ~BenchWorld() {
    if (dir.empty()) return;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  BenchWorld(const BenchWorld&) = delete;
  BenchWorld& operator=(const BenchWorld&) = delete;
};
