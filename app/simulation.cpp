// One simulation step of a frame, in its order: controls, motion (in equal
// parts when the frame is long), start release, the drive log line, respawns.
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
  if (!TrackPoints || index < 0 || index >= TrackPointCount) return;
  const TrackPoint& p = TrackPoints[index];
  const float* f = p.frame;  // columns: lateral, up, forward
  float x = p.pos[0] + RespawnOffset * f[0] + car->wheel_radius * f[1];
  float y = p.pos[1] + RespawnOffset * f[3] + car->wheel_radius * f[4];
  float z = p.pos[2] + RespawnOffset * f[6] + car->wheel_radius * f[7];
  place_car(car, x, y, z, p.frame, index);
  car->RespawnTimer = 0.0f;
  if (slot == ViewSlot) sound_restart_engine();
}

// The controls of every car for one step of dt seconds. The driver's controls
// (pedals, wheel and the gear keys of this frame) are read once per frame, in
// its first step; later steps start again from them, so that the automatic
// follow's extra brake is that of its own step and a key shifts only once.
static void step_controls(bool first_step, float dt, float driver_controls[3]) {
  for (int32_t slot = 1; slot < CarCount; slot++) lookup_profiles(&Cars[slot]);

  for (int32_t slot = 0; slot < CarCount; slot++) {
    CarState* car = &Cars[slot];
    if (slot == DriverSlot) {
      ViewSlot = DriverSlot;
      if (first_step) {
        apply_driver_controls(car, SteerRatio, SteerProgression);
        driver_controls[0] = car->throttle;
        driver_controls[1] = car->brake;
        driver_controls[2] = car->steer_target;
      } else {
        car->throttle = driver_controls[0];
        car->brake = driver_controls[1];
        car->steer_target = driver_controls[2];
      }
      if (LeadCarOn && AutoFollow) follow_lead_car(car);
    } else {
      drive_autopilot(car, dt);
    }
  }
}

void simulation_step() {
  // A slow frame is simulated in equal steps short enough for the physics;
  // a frame up to MaxStepTime is one step of FrameTime.
  float dt = 0.0f;
  const int parts = step_parts(FrameTime, &dt);
  float driver_controls[3] = {};
  for (int part = 0; part < parts; part++) {
    step_controls(part == 0, dt, driver_controls);

    for (int32_t slot = 0; slot < CarCount; slot++) {
      CarState* car = &Cars[slot];
      step_car(car, dt);
      // The cursor follows the front axle: pos + mount_front z along the forward axis.
      const float* o = car->orient;
      float zf = car->mount_front[2];
      locate_on_track(&car->track, car->pos[0] + zf * o[2], car->pos[1] + zf * o[5], car->pos[2] + zf * o[8]);
    }

    update_particles(dt);
  }

  // Every car was held for the whole first frame.
  release_start();

  write_drive_log();

  for (int32_t slot = 0; slot < CarCount; slot++)
    if (Cars[slot].RespawnTimer > RespawnAfter) respawn_car(slot);
}
