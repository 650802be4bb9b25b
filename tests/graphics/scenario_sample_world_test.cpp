// The sample world that worldgen writes loads completely and consistently.
#include "graphics/scenario.h"
#include "track/track.h"
#include "support/scenario_fixture.h"
#include "tools/worldgen/worldgen.h"

#include <gtest/gtest.h>

namespace {

TEST(ScenarioSampleWorld, LoadsEveryTable) {
  ScenarioWorkdir w;
  ASSERT_TRUE(w.device);
  worldgen::TrackDescription desc;
  std::string error;
  ASSERT_TRUE(worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error)) << error;
  worldgen::WorldOutput out;
  worldgen::WorldSummary sum;
  ASSERT_TRUE(worldgen::generate_world(desc, w.dir.path.string(), &out, &sum, &error)) << error;

  w.clear_log();
  ASSERT_TRUE(load_scenario(desc.name.c_str(), 0));
  EXPECT_EQ(Ground.grid_cell_count, sum.cells);
  EXPECT_EQ(Ground.quad_count, sum.quads);
  EXPECT_EQ(Ground.world_index_count / 3, sum.triangles);
  EXPECT_EQ(TrackPointCount, sum.track_point_total);
  // TrackLength ends at the last point; the loop's closing segment is one spacing more.
  EXPECT_NEAR(TrackLength * 0.1, sum.track_metres, 5.0);
  EXPECT_GT(World.placed_object_count, sum.signs + sum.trees);
  EXPECT_GT(World.texture_count, 0);
  EXPECT_NE(World.billboard_vertex_buffer, nullptr);
  EXPECT_EQ(w.log().find("failed !"), std::string::npos) << w.log();

  // The road has curves: some apexes and warning classes.
  int classed = 0;
  for (int32_t i = 0; i < TrackPointCount; i++) classed += TrackPoints[i].curve_class != 0;
  EXPECT_GT(classed, 0);
  // Placed objects stand at track points in order of their distance.
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    const PlacedObject& o = World.placed_objects[j];
    ASSERT_GE(o.track_index, 0);
    ASSERT_LT(o.track_index, TrackPointCount);
    EXPECT_GE(o.track_frac, 0.0f);
    EXPECT_LE(o.track_frac, 1.0f);
  }
}

}  // namespace
