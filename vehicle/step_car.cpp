// The order of one physics step. Each sub-model lives in its own file; this
// file keeps the start state, air drag, the per-step tyre constants, the
// integration of position and orientation, wheel rotation and the outputs.
#include "vehicle/step_car.h"

#include <cmath>

#include "vehicle/brakes.h"
#include "vehicle/car_collision.h"
#include "vehicle/car_state.h"
#include "vehicle/drivetrain.h"
#include "vehicle/ground_contact.h"
#include "vehicle/rigid_body.h"
#include "vehicle/steering.h"
#include "vehicle/suspension.h"
#include "vehicle/tyre_marks.h"
#include "vehicle/tyres.h"
#include "common/vecmath.h"
#include "vehicle/wheel_step.h"
#include "vehicle/world_collision.h"

// Wheel angles are kept within (-2 pi, 2 pi).
static const float FullTurn = 6.2831855f;

// Air drag: a force of 0.6 x air_drag x v^2 (N, v in m/s) against the motion.
static void air_drag(CarState* car, float dt) {
  const float v = vec3_length(car->vel);
  if (v <= 0.001f) return;
  const float dv = v * v * car->air_drag * 0.6f / car->mass * dt;
  for (int k = 0; k < 3; k++) car->vel[k] -= car->vel[k] / v * dv;
}

// Slip scales and friction coefficients of this step. The rear grip grows
// with the square of the forward speed and reaches aero_grip times grip at
// 200 km/h (0.0180018 = 3.6 / 200 per m/s), twice that factor's excess at
// most.
static void tyre_constants(const CarState* car, WheelStep* w) {
  float fwd[3];
  mat3_column(car->orient, 2, fwd);
  const float v_fwd = vec3_dot(car->vel, fwd);
  float rear = 1.0f;
  if (v_fwd > 0.0f) {
    const float x = std::fmin(2.0f, 0.0180018f * v_fwd);
    rear = 1.0f + (car->aero_grip - 1.0f) * x * x;
  }
  for (int i = 0; i < 4; i++) {
    w->slip_scale[i] = i < 2 ? 2.0f * car->slip_front * car->front_share
                             : 2.0f * car->slip_rear * (1.0f - car->front_share);
    w->mu[i] = i < 2 ? car->grip : car->grip * rear;
    w->dust_rate[i] = 0.0f;
  }
}

static void integrate_position(CarState* car, float dt) {
  for (int k = 0; k < 3; k++) car->pos[k] += UnitsPerMetre * dt * car->vel[k];
  integrate_orientation(car, dt);
}

static void rotate_wheels(CarState* car, float dt) {
  for (int i = 0; i < 4; i++) car->wheel_angle[i] = std::fmod(car->wheel_angle[i] + dt * car->wheel_spin[i], FullTurn);
}

// grip_min, speed and the mean accelerations of the step along the car's
// lateral and forward axes.
static void step_outputs(CarState* car, const WheelStep* w, const float start_vel[3], float dt) {
  // The rear coefficients are compared without their speed-dependent gain.
  const float aero = car->aero_grip != 0.0f ? car->aero_grip : 1.0f;
  car->grip_min = std::fmin(std::fmin(w->mu[0], w->mu[1]), std::fmin(w->mu[2] / aero, w->mu[3] / aero));
  car->speed = vec3_length(car->vel);
  float a[3], c0[3], c2[3];
  for (int k = 0; k < 3; k++) a[k] = dt > 0.0f ? (car->vel[k] - start_vel[k]) / dt : car->vel[k] - start_vel[k];
  mat3_column(car->orient, 0, c0);
  mat3_column(car->orient, 2, c2);
  car->accel_lat = vec3_dot(a, c0);
  car->accel_long = vec3_dot(a, c2);
}

void step_car(CarState* car, float dt) {
  WheelStep w{};
  float start_vel[3];
  for (int k = 0; k < 9; k++) car->prev_orient[k] = car->orient[k];
  for (int k = 0; k < 3; k++) {
    car->prev_pos[k] = car->pos[k];
    start_vel[k] = car->vel[k];
  }

  air_drag(car, dt);
  tyre_constants(car, &w);
  integrate_position(car, dt);

  gather_candidates(car->pos, car->radius);
  collide_hull_with_world(car, dt);
  collide_with_lower_cars(car);

  wheel_mounts(car, &w);
  find_wheel_ground(car, w.contact, w.mu, w.dust_rate);
  // The contact points of the last step: dust leaves between them and the new ones.
  float prev_contact[4][3];
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) prev_contact[i][k] = car->contact_point[i][k];
  suspension_step(car, &w, dt);

  drivetrain_step(car, &w, dt);
  steering_step(car, dt);

  tyre_setup(car, &w);
  coupling_factors(car, &w);
  brake_torques(car, &w);
  traction_control(car, &w);
  split_drive_torque(car, &w);

  tyre_substeps(car, &w, dt);
  wheel_speeds(car, &w);
  engine_lock_up(car);
  classify_wheels(car, &w);
  bool marks[4];
  for (int i = 0; i < 4; i++) marks[i] = surface_takes_marks(&car->contact[i]);
  leave_wheel_traces(car, prev_contact, w.dust_rate, marks, dt);

  rotate_wheels(car, dt);
  step_outputs(car, &w, start_vel, dt);
}

int step_parts(float frame_time, float* step) {
  int parts = 1;
  // Bounded so that an absurd frame time cannot stall the frame.
  while (parts < 1000 && frame_time > float(parts) * MaxStepTime) parts++;
  *step = frame_time / float(parts);  // exact for one part
  return parts;
}
