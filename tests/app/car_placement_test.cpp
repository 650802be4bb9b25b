#include "app/car_placement.h"
#include "app/config.h"
#include "track/track.h"
#include "support/scenario_fixture.h"
#include "support/temp_dir.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

namespace {

// Two cars with front axles 12 units ahead of their origins, wheel radius 3;
// the lead car 50 units long, the driver's car 45.
void set_up_cars() {
  CarCount = 2;
  AutoDist = 50.0f;
  for (int slot = 0; slot < 2; slot++) {
    Cars[slot] = CarState{};
    Cars[slot].slot = slot;
    Cars[slot].wheel_radius = 3.0f;
    Cars[slot].mount_front[2] = 12.0f;
    Cars[slot].box_min[2] = -25.0f;
    Cars[slot].box_max[2] = 20.0f + 5.0f * slot;  // lead car 50 units long
  }
}

TEST(CarPlacement, OnALoopLeadCarAt150mBeforeTheEndDriverOneCarLengthPlusGapBehind) {
  TempDir dir;
  const float start[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Points every 10 m along +z, 200 m long, closed.
  std::string path = dir.write("t.trk", track_file_bytes(track_from_pieces({{2000.0f, 0.0f}}, 100.0f), true));
  ASSERT_TRUE(load_track_file(path.c_str(), start, orient));
  set_up_cars();
  place_session_cars();

  // Lead car: front axle at the point 150 m before the end (distance 500).
  EXPECT_NEAR(Cars[1].pos[2], 500.0f - 12.0f, 1e-3);
  EXPECT_NEAR(Cars[1].pos[1], 3.0f, 1e-4);
  EXPECT_NEAR(Cars[1].pos[0], 0.0f, 1e-4);
  EXPECT_EQ(Cars[1].track.index, 4);  // its origin (488) lies on the segment from point 4
  // Driver: one lead-car length (50) plus AutoDist (50) behind.
  EXPECT_NEAR(Cars[0].pos[2], 500.0f - 100.0f - 12.0f, 1e-3);
  EXPECT_NEAR(Cars[0].pos[1], 3.0f, 1e-4);
  EXPECT_EQ(Cars[0].track.index, 3);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(Cars[0].orient[k], orient[k], 1e-6);

  CarCount = 0;
  release_track();
}

// An open road has nothing before its beginning and ends at its end: the
// driver's car starts at the beginning, the lead car ahead of it with the
// same spacing as on a loop.
TEST(CarPlacement, OnAnOpenRoadTheDriverAtItsBeginningTheLeadCarAhead) {
  TempDir dir;
  const float start[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::string path = dir.write("t.trk", track_file_bytes(track_from_pieces({{2000.0f, 0.0f}}, 100.0f), false));
  ASSERT_TRUE(load_track_file(path.c_str(), start, orient));
  set_up_cars();
  place_session_cars();

  // Driver: front axle at distance 0, its origin 12 units behind.
  EXPECT_NEAR(Cars[0].pos[2], -12.0f, 1e-3);
  EXPECT_NEAR(Cars[0].pos[1], 3.0f, 1e-4);
  EXPECT_NEAR(Cars[0].pos[0], 0.0f, 1e-4);
  // Lead car: its own length (50) plus AutoDist (50) ahead.
  EXPECT_NEAR(Cars[1].pos[2], 100.0f - 12.0f, 1e-3);
  EXPECT_NEAR(Cars[1].pos[1], 3.0f, 1e-4);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(Cars[1].orient[k], orient[k], 1e-6);

  CarCount = 0;
  release_track();
}

}  // namespace
