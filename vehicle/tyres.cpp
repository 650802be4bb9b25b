// Tyre forces. A tyre's force grows with its slip speed over the wheel's
// surface speed (a stiff slip model), is capped by the friction circle mu x
// load, and is integrated in 64 sub-steps per frame to stay stable. Speeds in
// m/s, forces in N, wheel spin in rad/s, wheel_radius in world units (so its
// surface speed is 0.1 x wheel_radius x spin).
#include "vehicle/tyres.h"

#include <cmath>

#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"
#include "common/vecmath.h"
#include "vehicle/wheel_step.h"

// Slip stiffness, N per unit of slip ratio over the slip scale.
static const float SlipStiffness = 6000.0f;
// Tyre forces stiffen above this wheel surface speed, m/s (see fade_front/rear).
static const float FadeStartSpeed = 10.0f;

// Velocity of the body at wheel i's mount: vel + K ang_vel.
static void mount_velocity(const CarState* car, const WheelStep* w, int i, float u[3]) {
  const float* k = w->vel_matrix[i];
  const float* s = car->ang_vel;
  for (int r = 0; r < 3; r++) u[r] = car->vel[r] + k[r * 3] * s[0] + k[r * 3 + 1] * s[1] + k[r * 3 + 2] * s[2];
}

static float surface_speed(const CarState* car, int i) { return MetresPerUnit * car->wheel_radius * car->wheel_spin[i]; }

void tyre_setup(CarState* car, WheelStep* w) {
  for (int i = 0; i < 4; i++) {
    car->wheel_state[i] = WheelRolling;
    if (i < 2) {
      float turn[9];
      euler_rotation(0.0f, car->steer_wheel[i], 0.0f, turn);
      mat3_mul(car->ground_frame[i], turn, car->wheel_frame[i]);
    } else {
      for (int k = 0; k < 9; k++) car->wheel_frame[i][k] = car->ground_frame[i][k];
    }
    point_velocity_matrix(car, w->mount[i], w->vel_matrix[i]);
    float u[3], lat[3];
    mount_velocity(car, w, i, u);
    for (int k = 0; k < 3; k++) car->contact_vel[i][k] = u[k];
    mat3_column(car->wheel_frame[i], 0, lat);
    const float vw = surface_speed(car, i);
    const float vlat = vec3_dot(u, lat);

    // Sine of the slip angle between the wheel's heading and its motion.
    const float root = std::sqrt(vw * vw + vlat * vlat);
    const float sigma = root > 0.0001f ? std::fabs(vlat) / root : 0.0f;
    w->slip_sine[i] = sigma;
    car->slip_sin[i] = vlat < 0.0f ? -sigma : sigma;

    // Friction left for driving after last step's lateral force.
    const float f = w->mu[i] * car->wheel_load[i];
    const float used = std::fmin(f, std::fabs(car->force_lat[i]));
    w->friction_left[i] = std::sqrt(std::fmax(0.0f, f * f - used * used));
  }
}

void tyre_substeps(CarState* car, WheelStep* w, float dt) {
  const float tau = dt / float(TyreSubSteps);
  // Softening: each reversal of a slip's sign within the frame halves that
  // force's stiffness for the rest of the frame.
  float soft_lat[4] = {1, 1, 1, 1}, soft_long[4] = {1, 1, 1, 1};
  float lat_axis[4][3], fwd_axis[4][3], inv_slip[4];
  for (int i = 0; i < 4; i++) {
    mat3_column(car->wheel_frame[i], 0, lat_axis[i]);
    mat3_column(car->wheel_frame[i], 2, fwd_axis[i]);
    inv_slip[i] = w->slip_scale[i] != 0.0f ? 1.0f / w->slip_scale[i] : 0.0f;
  }

  ForceEntry forces[4];
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) forces[i].offset[k] = w->mount[i][k];

  for (int step = 0; step < TyreSubSteps; step++) {
    float f_long[4];
    for (int i = 0; i < 4; i++) {
      float u[3];
      mount_velocity(car, w, i, u);
      const float vw = surface_speed(car, i);
      const float vlat = vec3_dot(u, lat_axis[i]);
      const float vfwd = vec3_dot(u, fwd_axis[i]);

      // Above 10 m/s of surface speed the slip forces stiffen: doubled at
      // 10 + fade m/s for the same slip ratio.
      const float fade = i < 2 ? car->fade_front : car->fade_rear;
      const float excess = std::fabs(vw) - FadeStartSpeed;
      const float g = excess > 0.0f && fade > 0.0f ? 1.0f + excess / fade : 1.0f;
      const float d = std::fabs(vw) + 1e-7f;
      const float a_lat = inv_slip[i] * (std::fabs(vlat) / d) * g * SlipStiffness * soft_lat[i];
      const float a_long = g * inv_slip[i] * (std::fabs(vw - vfwd) / d) * SlipStiffness * soft_long[i];
      const float slip = vfwd - vw;  // positive: the ground runs faster than the tyre
      float fl = vlat >= 0.0f ? -a_lat : a_lat;
      float fg = slip >= 0.0f ? -a_long : a_long;

      // Friction circle.
      const float cap = w->mu[i] * car->wheel_load[i];
      float len = std::sqrt(fl * fl + fg * fg);
      if (len > cap && len > 0.0001f) {
        fl *= cap / len;
        fg *= cap / len;
        len = std::sqrt(fl * fl + fg * fg);
      }
      car->grip_use[i] = len / (cap + 0.001f);

      for (int k = 0; k < 3; k++) forces[i].force[k] = fl * lat_axis[i][k] + fg * fwd_axis[i][k];
      if (step > 0) {
        if (vlat * w->last_lat_speed[i] < 0.0f) soft_lat[i] *= 0.5f;
        if (slip * w->last_slip[i] < 0.0f) soft_long[i] *= 0.5f;
      }
      w->last_lat_speed[i] = vlat;
      w->last_slip[i] = slip;
      car->force_lat[i] = fl;
      f_long[i] = fg;
    }

    apply_forces(car, forces, 4, tau);
    car->vel[1] -= Gravity * tau;  // gravity enters the car only here

    // Wheel spin: drive torque less the tyre's reaction (moment of inertia 1,
    // the engine's added through the coupling factor); the brake opposes the
    // spin and stops the wheel at 0, never reversing it.
    for (int i = 0; i < 4; i++) {
      const float k = w->coupling[i];
      const float spin = car->wheel_spin[i] + tau * (w->drive_torque[i] - MetresPerUnit * car->wheel_radius * f_long[i]) * k;
      const float braked = spin - (spin >= 0.0f ? 1.0f : -1.0f) * w->brake_torque[i] * tau * k;
      car->wheel_spin[i] = spin * braked <= 0.0f ? 0.0f : braked;
      car->force_long[i] = f_long[i];
    }
  }
}

void wheel_speeds(CarState* car, const WheelStep* w) {
  for (int i = 0; i < 4; i++) {
    float u[3], lat[3], fwd[3];
    mount_velocity(car, w, i, u);
    mat3_column(car->wheel_frame[i], 0, lat);
    mat3_column(car->wheel_frame[i], 2, fwd);
    car->wheel_lat_speed[i] = vec3_dot(u, lat);
    car->wheel_fwd_speed[i] = vec3_dot(u, fwd);
  }
}

static float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

void classify_wheels(CarState* car, const WheelStep* w) {
  for (int i = 0; i < 4; i++) {
    const float vfwd = car->wheel_fwd_speed[i];
    const float vw = surface_speed(car, i);
    if (std::fabs(vfwd) > 1.0f) {
      const float ratio = vw / vfwd;
      car->wheel_state[i] = ratio > 1.5f ? WheelSpinning : (ratio < 0.5f ? WheelLocked : WheelRolling);
    } else {
      car->wheel_state[i] = std::fabs(vw) > 2.0f ? WheelSpinning : WheelRolling;
    }

    // Half the static load of the wheel's axle times the friction coefficient:
    // a quarter of the available friction counts as full intensity.
    const float axle = axle_share(car->front_share, i) * car->mass * car->grip * 4.905f;
    // Lateral skid: 8 degrees of slip angle give none, 22 degrees full.
    const float degrees = std::asin(std::fmin(1.0f, w->slip_sine[i])) * 57.29578f;
    const float x = clamp01((degrees - 8.0f) * 0.0714286f);
    const float y = clamp01((std::fabs(w->last_lat_speed[i]) - 0.25f) * 0.0666667f);
    const float z = axle > 0.0f ? std::fmin(1.0f, 4.0f * std::fabs(car->force_lat[i]) / axle) : 0.0f;
    float skid = x * z * y;
    // Longitudinal skid: relative slip of the wheel against the ground.
    const float p = std::fabs(vfwd) > 0.0001f ? std::fmin(1.0f, std::fabs((vw - vfwd) / vfwd)) : 1.0f;
    const float q = clamp01((std::fabs(w->last_slip[i]) - 0.25f) * 0.33333334f);
    const float s = axle > 0.0f ? std::fmin(1.0f, 4.0f * std::fabs(car->force_long[i]) / axle) : 0.0f;
    skid += p * s * q;
    car->skid[i] = std::fmin(1.0f, skid);
  }
}
