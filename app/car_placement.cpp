// Start positions of the cars along the track.
#include "app/car_placement.h"

#include "app/config.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"

// On a closed track the lead car starts this far (world units, 150 m) before
// the end of the track's distance range, on the way to the lap line.
static const float StartBeforeEnd = 1500.0f;

// Last point, searched from the end, whose distance is at most d (0 when none).
static int32_t start_point(float d) {
  for (int32_t i = TrackPointCount - 1; i >= 0; i--) {
    if (TrackPoints[i].dist <= d) return i;
  }
  return 0;
}

// Puts car with its front axle at the cursor's centre-line point, its wheels'
// centres one wheel radius above the road, oriented with the road there. C
// receives the front axle's place.
static void place_front_axle_at(CarState* car, const TrackCursor& cursor, float C[3]) {
  const float* m = cursor.road_frame;
  const float F[3] = {m[2], m[5], m[8]}, U[3] = {m[1], m[4], m[7]};
  for (int k = 0; k < 3; k++) C[k] = cursor.centre[k] + car->wheel_radius * U[k];
  // The origin lies behind the front axle, which stands at C.
  const float z_front = car->mount_front[2];
  place_car(car, C[0] - z_front * F[0], C[1] - z_front * F[1], C[2] - z_front * F[2], m, cursor.index);
}

// The cursor at the centre-line point at distance d along the track (within
// its first and last point).
static void locate_at_distance(TrackCursor* cursor, float d) {
  const int32_t i = track_index_at(d, 0);
  const int32_t j = i + 1 < TrackPointCount ? i + 1 : i;
  const TrackPoint &a = TrackPoints[i], &b = TrackPoints[j];
  float f = b.dist > a.dist ? (d - a.dist) / (b.dist - a.dist) : 0.0f;
  f = !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f;
  float p[3];
  for (int k = 0; k < 3; k++) p[k] = (1.0f - f) * a.pos[k] + f * b.pos[k];
  cursor->index = i;
  locate_on_track(cursor, p[0], p[1], p[2]);
}

// A closed track: the highest slot just before the lap line, the others
// behind it, measured along the road frame of the car placed before.
static void place_on_closed_track() {
  int32_t start = start_point(TrackLength - StartBeforeEnd);
  TrackCursor cursor{};
  cursor.index = start;
  const float* p = TrackPoints[start].pos;
  locate_on_track(&cursor, p[0], p[1], p[2]);
  float C[3] = {cursor.centre[0], cursor.centre[1], cursor.centre[2]};

  float gap = 0.0f;  // world units behind the car placed before
  for (int32_t slot = CarCount - 1; slot >= 0; slot--) {
    CarState* car = &Cars[slot];
    const float* f = cursor.road_frame;
    locate_on_track(&cursor, C[0] - gap * f[2], C[1] - gap * f[5], C[2] - gap * f[8]);
    place_front_axle_at(car, cursor, C);
    gap = (car->box_max[2] - car->box_min[2]) + AutoDist;
  }
}

// An open road: the driver's car (slot 0) at its beginning, each higher slot
// one car length (its own) plus AutoDist further along the road, the same
// spacing as on a closed track.
static void place_on_open_road() {
  float d = 0.0f;
  for (int32_t slot = 0; slot < CarCount; slot++) {
    CarState* car = &Cars[slot];
    if (slot > 0) d += (car->box_max[2] - car->box_min[2]) + AutoDist;
    TrackCursor cursor{};
    locate_at_distance(&cursor, d);
    float C[3];
    place_front_axle_at(car, cursor, C);
  }
}

void place_session_cars() {
  if (!TrackPoints || TrackPointCount <= 0) return;
  if (TrackClosed)
    place_on_closed_track();
  else
    place_on_open_road();
}
