// Car placements of the keyboard commands: the section jump (driver's car and
// lead car) and the car set back onto the road. World units (dm) throughout.
#include "app/command_placement.h"

#include "app/autopilot.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/session.h"
#include "cars/car_loading.h"
#include "common/services.h"
#include "graphics/device.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "sound/mixer.h"

#include <cmath>

// A section jump puts the viewed car this far (250 m) before the section start.
static const float JumpLeadIn = 2500.0f;
// Leaving the free camera with R lifts the stored camera position's third
// coordinate by this much (the follow camera replaces it in the same frame).
static const float CameraLiftOnDrop = 30.0f;

// Index of the first track point, counting from first, whose dist is at least
// d; the last point when none is (NaN finds none). -1 without a track.
static int32_t first_point_at_or_beyond(float d, int32_t first) {
  if (!TrackPoints || TrackPointCount <= 0) return -1;
  const int32_t last = TrackPointCount - 1;
  if (first < 0) first = 0;
  for (int32_t i = first; i < last; i++)
    if (TrackPoints[i].dist >= d) return i;
  return last;
}

// Puts car at track point i, lane units to the right of the centre line
// (the point's lateral axis), standing on its wheels (the point's up axis).
static void place_on_point(CarState* car, int32_t i, float lane) {
  const TrackPoint& p = TrackPoints[i];
  const float* f = p.frame;  // row-major; columns lateral, up, forward
  const float r = car->wheel_radius;
  place_car(car, p.pos[0] + lane * f[0] + r * f[1], p.pos[1] + lane * f[3] + r * f[4],
            p.pos[2] + lane * f[6] + r * f[7], f, i);
}

static bool viewed_car_exists() { return ViewSlot >= 0 && ViewSlot < CarCount; }

void jump_to_section(int32_t k) {
  if (k < 1 || k > 10 || !viewed_car_exists() || first_point_at_or_beyond(0.0f, 0) < 0) return;
  CarState* car = &Cars[ViewSlot];
  CarState* lead = LeadCarOn && CarCount > 1 && ViewSlot != 1 ? &Cars[1] : nullptr;
  const float L = TrackLength;

  // A target before the start of the track: on a loop it lies before the lap
  // line; an open road has nothing before its beginning, so the car starts
  // there. A target beyond the end of an open road would put the car where
  // the drive ends at once: the jump is left out.
  float d = SectionStart[k] - JumpLeadIn;
  if (d < 0.0f) d = TrackClosed ? d + L : 0.0f;
  if (!TrackClosed && d >= L) {
    debug_printf("Section %i starts at %.2f m, beyond the end of the road at %.2f m: no jump\n", k,
                 double(SectionStart[k]) * 0.1, double(L) * 0.1);
    return;
  }
  const int32_t i = first_point_at_or_beyond(d, 0);

  // The lane: where the lane profile puts the lead car at the target.
  float lane = 0.0f;
  if (lead) {
    lead->track.track_dist = d;
    lookup_profiles(lead);
    int32_t e = profile_entry_at(&LaneProfile, d);
    if (e >= 0) lane = LaneProfile.entries[e].value;
  }

  place_on_point(car, i, lane);
  car->ProfileLateral = lane;
  sound_restart_engine();
  if (!lead) return;

  // The lead car: one viewed-car length plus AutoDist ahead of where the
  // viewed car stands (the last point when the section starts beyond the
  // track). On a closed track a target past the end continues from the
  // start, so the lead car is always ahead of the viewed car; an open track
  // ends at its last point.
  const float from = d < TrackPoints[i].dist ? d : TrackPoints[i].dist;
  const float d2 = from + car->box_max[2] - car->box_min[2] + AutoDist;
  const int32_t i2 = TrackClosed && L > 0.0f && d2 >= L ? first_point_at_or_beyond(std::fmod(d2, L), 0)
                                                         : first_point_at_or_beyond(d2, i);
  place_on_point(lead, i2, lane);
  lead->ProfileLateral = lane;
}

void put_car_back_on_road() {
  if (!viewed_car_exists()) return;
  CarState* car = &Cars[ViewSlot];
  if (FreeCameraOn) {
    // Dropped where the free camera is, looking where it looks; the track
    // search starts from where the car was.
    place_car(car, Camera.CameraPos[0], Camera.CameraPos[1], Camera.CameraPos[2], Camera.CameraOrient,
              car->track.index);
    const float lifted[3] = {Camera.CameraPos[0], Camera.CameraPos[1], Camera.CameraPos[2] + CameraLiftOnDrop};
    set_camera(lifted, Camera.CameraOrient);
    FreeCameraOn = false;
    return;
  }
  if (!TrackPoints || TrackPointCount <= 0) return;
  int32_t index = car->track.index;
  if (index < 0) index = 0;
  if (index >= TrackPointCount) index = TrackPointCount - 1;
  // The even point at or before the cursor: pressing R again moves the car
  // back by at most one point.
  place_on_point(car, index & ~1, 0.0f);
}
