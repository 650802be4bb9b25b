// Truncated and corrupted scenario files: every load either succeeds or fails
// cleanly, and the release leaves an empty world (the sanitizers watch for
// reads outside tables, overflows and leaks).
#include "graphics/scenario.h"
#include "graphics/shadow_map.h"
#include "track/track.h"
#include "graphics/mesh.h"
#include "support/mutate.h"
#include "support/scenario_fixture.h"

#include <gtest/gtest.h>

namespace {

const int RoundsPerFile = 40;

TEST(ScenarioFuzz, MutatedFilesLoadOrFailCleanly) {
  ScenarioWorkdir w;
  ASSERT_TRUE(w.device);
  ScenarioFiles s;
  s.with_shadow_map = true;
  s.surfaces = {{"Asphalt", {0, 100, 100, 0, 0, 1}, 0}, {"Gravel", {40, 70, 60, 0, 0, 0}, 1}};
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("Flat", 0));
  release_scenario();

  const std::string folder = "Scenarios/Flat/";
  const std::pair<std::string, std::string> files[] = {
      {folder + "Flat.lvl", s.lvl()},
      {folder + "Flat.vtx", s.vtx()},
      {folder + "Flat.idx", s.idx()},
      {folder + "Flat.qad", s.qad()},
      {folder + "Tracks/Flat_01.trk", track_file_bytes(s.track, false)},
      {folder + "Extra/ShdwMap.smp", s.smp()},
  };
  uint64_t seed = 1;
  for (const auto& [path, original] : files) {
    int loaded = 0;
    for (int round = 0, rounds = fuzz_rounds(RoundsPerFile); round < rounds; round++, seed++) {
      Mutator m(fuzz_seed(seed));
      w.dir.write(path, m.mutate(original));
      if (load_scenario("Flat", 0)) {
        loaded++;
        // A world that loads is consistent: every cell's quads and objects exist.
        for (int32_t c = 0; c < Ground.grid_cell_count; c++) {
          ASSERT_LE(Ground.grid_cells[c].first_quad + Ground.grid_cells[c].quad_count, Ground.quad_count) << "seed " << seed;
          ASSERT_LE(Ground.grid_cells[c].first_object + Ground.grid_cells[c].object_count, World.placed_object_count)
              << "seed " << seed;
        }
        ASSERT_GE(TrackPointCount, 1) << "seed " << seed;
      }
      release_scenario();
      ASSERT_EQ(Ground.quad_count, 0) << "seed " << seed;
      ASSERT_EQ(Ground.grid_cell_count, 0);
      ASSERT_EQ(TrackPointCount, 0);
      ASSERT_EQ(World.object_type_count, 0);
      ASSERT_EQ(World.texture_count, 0);
      ASSERT_EQ(LoadedShadowMap, nullptr);
      ASSERT_EQ(MeshCount, 0);
    }
    w.dir.write(path, original);
    // Some mutations leave a loadable file (e.g. a flipped float), most do not.
    RecordProperty(path, loaded);
  }
}

}  // namespace
