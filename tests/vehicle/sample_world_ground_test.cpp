// The ground contact on the sample world that worldgen writes: its terrain's
// dirt and meadow weights come out as the dirt and meadow textures under a
// wheel, and a car placed on the track stands on the asphalt.
#include <gtest/gtest.h>

#include <vector>

#include "track/ground_index.h"
#include "track/track.h"
#include "tools/worldgen/scenario_files.h"
#include "vehicle/car_fixture.h"
#include "vehicle/ground_contact.h"
#include "vehicle/world_collision.h"

namespace {

struct Weights {
  int layer2, layer3;
};

Weights vertex_weights(const Quad& q, uint16_t index) {
  uint32_t b = Ground.vertex_groups[q.vertex_slot].copy[index].blend;
  return {int((b >> 16) & 0xFF), int((b >> 8) & 0xFF)};
}

}  // namespace

// Worldgen writes the dirt weight of the terrain as its layer-2 byte and the
// meadow weight as its layer-3 byte; the ground contact must find dirt where
// only the dirt weight is full and meadow where only the meadow weight is.
TEST(SampleWorldGround, TerrainLayersReadAsWorldgenWroteThem) {
  InWorld in(sample_world().root);
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  ASSERT_TRUE(load_scenario("Vexar", 0));
  int found[4] = {0, 0, 0, 0};
  for (int32_t qi = 0; qi < Ground.quad_count; qi++) {
    const Quad& q = Ground.quads[qi];
    if (GroundLayerCount[quad_shader_type(q)] != 3) continue;
    for (int32_t k = 0; k < q.tri_count; k++) {
      const uint16_t* idx = Ground.world_indices + (int64_t(q.first_tri) + k) * 3;
      Weights w[3] = {vertex_weights(q, idx[0]), vertex_weights(q, idx[1]), vertex_weights(q, idx[2])};
      int expect = -1;
      auto all = [&](auto pred) { return pred(w[0]) && pred(w[1]) && pred(w[2]); };
      if (all([](Weights x) { return x.layer2 >= 144 && x.layer3 <= 112; })) expect = worldgen::TEX_DIRT;
      if (all([](Weights x) { return x.layer3 >= 144 && x.layer2 <= 112; })) expect = worldgen::TEX_MEADOW;
      if (all([](Weights x) { return x.layer2 <= 112 && x.layer3 <= 112; })) expect = worldgen::TEX_GRASS;
      if (expect < 0) continue;
      GroundContact c{};
      c.quad = qi;
      c.tri = q.first_tri + k;
      c.u = 0.25f;
      c.v = 0.25f;
      surface_at(&c);
      ASSERT_EQ(c.texture, expect) << "quad " << qi << " triangle " << k;
      ASSERT_EQ(c.colour, Ground.texture_average_colour[expect]) << "quad " << qi << " triangle " << k;
      found[expect]++;
    }
  }
  // The sample world has all three kinds of ground.
  EXPECT_GT(found[worldgen::TEX_DIRT], 0);
  EXPECT_GT(found[worldgen::TEX_MEADOW], 0);
  EXPECT_GT(found[worldgen::TEX_GRASS], 0);
  release_scenario();
}

// The driver's car placed on the track stands with all four wheels on the
// asphalt, and keeps standing there for a second.
TEST(SampleWorldGround, CarOnTheTrackStandsOnAsphalt) {
  SampleWorldCar w;
  ASSERT_TRUE(w.loaded);
  CarState& car = Cars[0];
  for (int s = 0; s < 100; s++) step_car(&car, 0.01f);
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(car.flags & (CarWheelContact0 << i)) << i;
    EXPECT_EQ(car.contact[i].texture, worldgen::TEX_ASPHALT) << i;
    EXPECT_EQ(car.contact[i].shader, 3) << i;
    EXPECT_EQ(car.contact[i].colour, Ground.texture_average_colour[worldgen::TEX_ASPHALT]) << i;
  }
  EXPECT_GT(CandidateCount, 0);
  EXPECT_LT(CandidateCount, CandidateLimit);
}

namespace {

std::vector<int64_t> gather_list(const float c[3], float r) {
  gather_candidates(c, r);
  return std::vector<int64_t>(CandidateCodes, CandidateCodes + CandidateCount);
}

// The candidate list with the reach table and without it (every triangle
// put through the full test).
void expect_same_candidates(const float c[3], float r, const char* where) {
  std::vector<int64_t> fast = gather_list(c, r);
  int64_t* tri_first = GroundTriFirst;
  GroundTriFirst = nullptr;
  TriangleReach* tri_reach = GroundTriReach;
  GroundTriReach = nullptr;
  GroundReach* chunk_reach = GroundChunkReach;
  GroundChunkReach = nullptr;
  std::vector<int64_t> full = gather_list(c, r);
  GroundTriFirst = tri_first;
  GroundTriReach = tri_reach;
  GroundChunkReach = chunk_reach;
  ASSERT_EQ(fast, full) << where << " at " << c[0] << " " << c[1] << " " << c[2] << " r " << r;
}

}  // namespace

// The reach table built at load only saves work: on the sample world, near
// the road and across the country, at heights from under the ground to well
// above it and radii from a wheel to a large car, it finds exactly the
// candidates of the full search, in the same order.
TEST(SampleWorldGround, ReachTableFindsTheSameCandidates) {
  InWorld in(sample_world().root);
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  ASSERT_TRUE(load_scenario("Vexar", 0));
  ASSERT_NE(GroundTriReach, nullptr);
  int nonempty = 0;
  // Along the track, where the ground is finest.
  for (int32_t i = 0; i < TrackPointCount; i += 7) {
    const TrackPoint& p = TrackPoints[i];
    for (float dy : {-30.0f, -5.0f, 0.0f, 3.0f, 12.0f, 40.0f}) {
      for (float r : {3.0f, 26.0f, 60.0f}) {
        for (float side : {-80.0f, 0.0f, 55.0f}) {
          const float c[3] = {p.pos[0] + side * p.frame[0], p.pos[1] + dy, p.pos[2] + side * p.frame[6]};
          expect_same_candidates(c, r, "track");
          if (HasFatalFailure()) return;
          nonempty += CandidateCount > 0;
        }
      }
    }
  }
  // A coarse sweep over the whole grid at the terrain's height.
  for (int32_t row = 0; row < Ground.grid_rows; row++) {
    for (int32_t col = 0; col < Ground.grid_cols; col++) {
      const GridCell& cell = Ground.grid_cells[row * Ground.grid_cols + col];
      for (float d : {-300.0f, 0.0f, 211.0f}) {
        const float c[3] = {cell.centre[0] + d, cell.centre[1], cell.centre[2] - d};
        expect_same_candidates(c, 30.0f, "grid");
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(nonempty, 100);
  release_scenario();
}
