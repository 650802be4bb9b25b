// Time to generate the sample world (all files, into a temporary folder); the
// target is under 10 s on a fresh machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/plat_files.h"
#include "tools/worldgen/worldgen.h"

static void BM_GenerateSampleWorld(benchmark::State& state) {
  worldgen::TrackDescription desc;
  std::string error;
  if (!worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string folder = plat_make_temp_folder("dt_worldgen_bench_");
  if (folder.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    worldgen::WorldOutput out;
    worldgen::WorldSummary summary;
    if (!worldgen::generate_world(desc, folder + "/world", &out, &summary, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_GenerateSampleWorld)->Unit(benchmark::kMillisecond)->Iterations(3);
