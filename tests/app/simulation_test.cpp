// The respawn placement of the simulation step: 2.5 m to the right of the
// centre line at the cursor's track point, on the wheels, with the road.
#include "app/session.h"
#include "app/simulation.h"
#include "sound/mixer.h"  // EngineSoundRestart
#include "track/track.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

namespace {

TEST(Respawn, TheCarStandsBesideTheCentreLineOnItsWheelsWithTheRoad) {
  // A road point turned 90 degrees about the up axis and tilted: lateral
  // (right) = world -z, up = (0, 0.8, 0.6) ... built as orthonormal columns.
  const float pos[3] = {100.0f, 20.0f, -50.0f};
  const float frame[9] = {0.0f, 0.6f, 0.8f,    // row x
                          0.0f, 0.8f, -0.6f,   // row y
                          -1.0f, 0.0f, 0.0f};  // row z
  ASSERT_TRUE(set_default_track(pos, frame));
  CarCount = 1;
  Cars[0] = CarState{};
  Cars[0].wheel_radius = 3.0f;
  Cars[0].track.index = 0;
  Cars[0].RespawnTimer = 10.5f;
  Cars[0].vel[2] = 12.0f;
  ViewSlot = 0;
  EngineSoundRestart = false;

  respawn_car(0);
  // pos + 25 x lateral + 3 x up
  EXPECT_FLOAT_EQ(Cars[0].pos[0], 100.0f + 25 * 0.0f + 3 * 0.6f);
  EXPECT_FLOAT_EQ(Cars[0].pos[1], 20.0f + 25 * 0.0f + 3 * 0.8f);
  EXPECT_FLOAT_EQ(Cars[0].pos[2], -50.0f + 25 * -1.0f + 3 * 0.0f);
  for (int k = 0; k < 9; k++) EXPECT_EQ(Cars[0].orient[k], frame[k]);
  EXPECT_EQ(Cars[0].track.index, 0);
  EXPECT_EQ(Cars[0].RespawnTimer, 0.0f);
  EXPECT_EQ(Cars[0].vel[2], 0.0f) << "placed at a standstill";
  EXPECT_TRUE(EngineSoundRestart) << "the viewed car moved";

  // A cursor beyond the track is left alone.
  Cars[0].track.index = 5;
  Cars[0].RespawnTimer = 11.0f;
  respawn_car(0);
  EXPECT_EQ(Cars[0].RespawnTimer, 11.0f);
  release_track();
  CarCount = 0;
}

}  // namespace
