// Suspension lengths and forces. A suspension length is the height of the
// wheel's ground contact above its mount along the car's up axis, in world
// units: spring_min at full droop (no spring force), spring_max at the bump
// stop. Spring and damper forces act along the ground normal at the mount.
#include "vehicle/suspension.h"

#include <cmath>

#include "vehicle/car_state.h"
#include "common/vecmath.h"
#include "vehicle/rigid_body.h"
#include "vehicle/wheel_step.h"
#include "common/det_math.h"

void wheel_mount_body(const CarState* car, int wheel, float out[3]) {
  const float* m = wheel < 2 ? car->mount_front : car->mount_rear;
  out[0] = (wheel & 1) ? m[0] : -m[0];
  out[1] = -car->wheel_radius;
  out[2] = m[2];
}

void wheel_mount_offset(const CarState* car, int wheel, float out[3]) {
  float b[3];
  wheel_mount_body(car, wheel, b);
  mat3_apply(car->orient, b, out);
}

void wheel_mounts(const CarState* car, WheelStep* w) {
  for (int i = 0; i < 4; i++) wheel_mount_offset(car, i, w->mount[i]);
}

// Clamps the raw lengths into the travel, clears the contact bit of a wheel
// hanging free and lifts the body by the largest overshoot of the bump stop.
// Returns the new means of the previous and the current lengths.
static void spring_lengths(CarState* car, const WheelStep* w, float mean[4]) {
  float up[3];
  mat3_column(car->orient, 1, up);
  float lift = 0.0f;
  for (int i = 0; i < 4; i++) {
    float d[3];
    for (int k = 0; k < 3; k++) d[k] = w->contact[i][k] - (car->pos[k] + w->mount[i][k]);
    const float raw = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    car->susp_raw[i] = raw;
    float len = raw;
    if (raw < car->spring_min) {
      len = car->spring_min;
      car->flags &= ~(CarWheelContact0 << i);
    }
    if (raw > car->spring_max) {
      len = car->spring_max;
      if (raw - car->spring_max > lift) lift = raw - car->spring_max;
    }
    mean[i] = 0.5f * (car->susp_len[i] + len);
    car->susp_len[i] = len;
  }
  // The bump stop is rigid: the body rises at once by the largest overshoot.
  for (int k = 0; k < 3; k++) car->pos[k] += lift * up[k];
}

void suspension_step(CarState* car, WheelStep* w, float dt) {
  float mean[4];
  spring_lengths(car, w, mean);

  const float travel = car->spring_max - car->spring_min;
  const float per_travel = travel > 0.0f ? 1.0f / travel : 0.0f;
  float up[3];
  mat3_column(car->orient, 1, up);
  ForceEntry forces[4];
  for (int i = 0; i < 4; i++) {
    const int j = i ^ 1;  // the other wheel of the axle
    const float share = axle_share(car->front_share, i);

    // Damper speed in world units per second; positive when compressing. The
    // damper is four times softer in bump than in rebound.
    float h = dt > 0.0f ? (mean[i] - car->susp_mean[i]) / dt : 0.0f;
    if (h > 0.0f) h *= 0.25f;

    const float across = car->susp_len[i] - car->susp_len[j];
    float g = 4.0f * share * car->damping * h;
    // Anti-roll bar: stiffness on the length difference across the axle
    // (without the axle share), damping on the change of that difference.
    g += 0.25f * car->anti_roll * car->spring_rate * per_travel * across;
    if (dt > 0.0f)
      g += 0.5f * share * car->damping * car->anti_roll * (across - (car->susp_mean[i] - car->susp_mean[j])) / dt;
    // Linear spring, no force at full droop.
    g += 4.0f * share * car->spring_rate * per_travel * (car->susp_len[i] - car->spring_min);

    // The force acts along the ground normal; on steep ground its share along
    // the car's up axis (at least 0.2) is what the spring sees.
    float n[3];
    mat3_column(car->ground_frame[i], 1, n);
    float q = n[0] * up[0] + n[1] * up[1] + n[2] * up[2];
    if (q < 0.2f) q = 0.2f;
    const float f = g / q;
    for (int k = 0; k < 3; k++) {
      forces[i].offset[k] = w->mount[i][k];
      forces[i].force[k] = f * n[k];
    }
    float load = 0.5f * ((f > 0.0f ? f : 0.0f) + car->wheel_load[i]);
    car->wheel_load[i] = load > 0.0f ? load : 0.0f;
  }

  for (int i = 0; i < 4; i++) car->susp_mean[i] = mean[i];
  apply_forces(car, forces, 4, dt);
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) car->contact_point[i][k] = w->contact[i][k];

  // Tilt of the drawn wheel from the spring length over the track width.
  for (int i = 0; i < 4; i++) {
    const float half_track = std::fabs(i < 2 ? car->mount_front[0] : car->mount_rear[0]);
    car->wheel_tilt[i] = det_atan2f(0.1f * travel + car->susp_len[i], 2.0f * half_track);
  }
}
