// Start positions of the cars along the track.
#include "app/car_placement.h"

#include "app/config.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"

// The lead car starts this far (world units, 150 m) before the end of the
// track's distance range.
static const float StartBeforeEnd = 1500.0f;

// Last point, searched from the end, whose distance is at most d (0 when none).
static int32_t start_point(float d) {
  for (int32_t i = track_point_count - 1; i >= 0; i--) {
    if (track_points[i].dist <= d) return i;
  }
  return 0;
}

void place_session_cars() {
  if (!track_points || track_point_count <= 0) return;
  int32_t start = start_point(track_length - StartBeforeEnd);
  TrackCursor cursor{};
  cursor.index = start;
  const float* p = track_points[start].pos;
  locate_on_track(&cursor, p[0], p[1], p[2]);
  float C[3] = {cursor.centre[0], cursor.centre[1], cursor.centre[2]};

  float gap = 0.0f;  // world units behind the car placed before
  for (int32_t slot = CarCount - 1; slot >= 0; slot--) {
    CarState* car = &Cars[slot];
    const float* f = cursor.road_frame;
    locate_on_track(&cursor, C[0] - gap * f[2], C[1] - gap * f[5], C[2] - gap * f[8]);
    const float* m = cursor.road_frame;
    const float F[3] = {m[2], m[5], m[8]}, U[3] = {m[1], m[4], m[7]};
    // The wheels' centres stand one wheel radius above the road.
    for (int k = 0; k < 3; k++) C[k] = cursor.centre[k] + car->wheel_radius * U[k];
    // The origin lies behind the front axle, which stands at C.
    float z_front = car->mount_front[2];
    place_car(car, C[0] - z_front * F[0], C[1] - z_front * F[1], C[2] - z_front * F[2], m, cursor.index);
    gap = (car->box_max[2] - car->box_min[2]) + AutoDist;
  }
}
