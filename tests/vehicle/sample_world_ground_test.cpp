// The ground contact on the sample world that worldgen writes: its terrain's
// dirt and meadow weights come out as the dirt and meadow textures under a
// wheel, and a car placed on the track stands on the asphalt.
#include <gtest/gtest.h>

#include "tools/worldgen/scenario_files.h"
#include "vehicle/car_fixture.h"
#include "vehicle/ground_contact.h"
#include "vehicle/world_collision.h"

namespace {

struct Weights {
  int layer2, layer3;
};

Weights vertex_weights(const Quad& q, uint16_t index) {
  uint32_t b = vertex_groups[q.vertex_slot].copy[index].blend;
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
  for (int32_t qi = 0; qi < quad_count; qi++) {
    const Quad& q = quads[qi];
    if (GroundLayerCount[quad_shader_type(q)] != 3) continue;
    for (int32_t k = 0; k < q.tri_count; k++) {
      const uint16_t* idx = world_indices + (int64_t(q.first_tri) + k) * 3;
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
      ASSERT_EQ(c.colour, texture_average_colour[expect]) << "quad " << qi << " triangle " << k;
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
    EXPECT_EQ(car.contact[i].colour, texture_average_colour[worldgen::TEX_ASPHALT]) << i;
  }
  EXPECT_GT(CandidateCount, 0);
  EXPECT_LT(CandidateCount, CandidateLimit);
}
