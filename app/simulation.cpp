// One simulation step, in its order: controls, motion, start release, the
// drive log line, respawns.
#include "app/simulation.h"

#include "app/autopilot.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/session.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "input/driver_controls.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"
#include "vehicle/step_car.h"
#include "sound/mixer.h"

// A respawned car stands this far (world units, 2.5 m) to the side of the
// centre line, on the right (the track's lateral axis).
static const float RespawnOffset = 25.0f;
// RespawnTimer grows by 2 per second while a car is lost: set back after 5 s.
static const float RespawnAfter = 10.0f;

void respawn_car(int slot) {
  CarState* car = &Cars[slot];
  int32_t index = car->track.index;
  if (!track_points || index < 0 || index >= track_point_count) return;
  const TrackPoint& p = track_points[index];
  const float* f = p.frame;  // columns: lateral, up, forward
  float x = p.pos[0] + RespawnOffset * f[0] + car->wheel_radius * f[1];
  float y = p.pos[1] + RespawnOffset * f[3] + car->wheel_radius * f[4];
  float z = p.pos[2] + RespawnOffset * f[6] + car->wheel_radius * f[7];
  place_car(car, x, y, z, p.frame, index);
  car->RespawnTimer = 0.0f;
  if (slot == ViewSlot) sound_restart_engine();
}

void simulation_step() {
  for (int32_t slot = 1; slot < CarCount; slot++) lookup_profiles(&Cars[slot]);

  for (int32_t slot = 0; slot < CarCount; slot++) {
    CarState* car = &Cars[slot];
    if (slot == DriverSlot) {
      ViewSlot = DriverSlot;
      apply_driver_controls(car, SteerRatio, SteerProgression, &CameraMode);
      if (LeadCarOn && AutoFollow) follow_lead_car(car);
    } else {
      drive_autopilot(car);
    }
  }

  for (int32_t slot = 0; slot < CarCount; slot++) {
    CarState* car = &Cars[slot];
    step_car(car, FrameTime);
    // The cursor follows the front axle: pos + mount_front z along the forward axis.
    const float* o = car->orient;
    float zf = car->mount_front[2];
    locate_on_track(&car->track, car->pos[0] + zf * o[2], car->pos[1] + zf * o[5], car->pos[2] + zf * o[8]);
  }

  release_start();

  update_particles(FrameTime);

  write_drive_log();

  for (int32_t slot = 0; slot < CarCount; slot++)
    if (Cars[slot].RespawnTimer > RespawnAfter) respawn_car(slot);
}
