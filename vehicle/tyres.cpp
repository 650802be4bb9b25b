// Tyre forces. A tyre's force grows with its slip speed over the wheel's
// surface speed (a stiff slip model), is capped by the friction circle mu x
// load, and is integrated in 64 sub-steps per frame to stay stable. Speeds in
// m/s, forces in N, wheel spin in rad/s, wheel_radius in world units (so its
// surface speed is 0.1 x wheel_radius x spin).
#include "vehicle/tyres.h"

#include <cmath>
#include <cstdint>

#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"
#include "common/vecmath.h"
#include "vehicle/wheel_step.h"
#include "common/det_math.h"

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

// What stays fixed through the sub-steps of one wheel: only the body's
// velocities and the wheel's spin change between them, while the car's
// orientation, the mount, the wheel's axes and its load do not.
struct SubStepWheel {
  float lat[3], fwd[3];        // the wheel's lateral and forward axes
  float lat_turn[3], fwd_turn[3];  // ang_vel's share of the mount's speed along them (K^T axis)
  float lat_spin[3], fwd_spin[3];  // ang_vel change per N along them over one sub-step
  float stiffness;             // SlipStiffness over the slip scale
  float per_fade;              // 1 / fade, or 0 without stiffening
  float cap;                   // N: friction circle mu x load
};

static void sub_step_wheel(const CarState* car, const WheelStep* w, int i, float tau, SubStepWheel* s) {
  mat3_column(car->wheel_frame[i], 0, s->lat);
  mat3_column(car->wheel_frame[i], 2, s->fwd);
  const float* k = w->vel_matrix[i];
  for (int c = 0; c < 3; c++) {
    s->lat_turn[c] = k[c] * s->lat[0] + k[3 + c] * s->lat[1] + k[6 + c] * s->lat[2];
    s->fwd_turn[c] = k[c] * s->fwd[0] + k[3 + c] * s->fwd[1] + k[6 + c] * s->fwd[2];
  }
  angular_response(car, w->mount[i], s->lat, tau, s->lat_spin);
  angular_response(car, w->mount[i], s->fwd, tau, s->fwd_spin);
  s->stiffness = w->slip_scale[i] != 0.0f ? SlipStiffness / w->slip_scale[i] : 0.0f;
  const float fade = i < 2 ? car->fade_front : car->fade_rear;
  s->per_fade = fade > 0.0f ? 1.0f / fade : 0.0f;
  s->cap = w->mu[i] * car->wheel_load[i];
}

namespace {

// The four wheels side by side, one per lane: every lane does the same IEEE
// operations in the same order as the one-wheel code would, so the results
// are the same bits, four at a time.
typedef float Wheels __attribute__((vector_size(16)));
typedef int32_t WheelMask __attribute__((vector_size(16)));

Wheels magnitude(Wheels x) { return (Wheels)((WheelMask)x & 0x7FFFFFFF); }

// The lanes' sum in wheel order, as a loop over the wheels adds them.
float wheel_sum(Wheels x) { return 0.0f + x[0] + x[1] + x[2] + x[3]; }

}  // namespace

void tyre_substeps(CarState* car, WheelStep* w, float dt) {
  const float tau = dt / float(TyreSubSteps);
  const float tau_per_mass = tau / car->mass;
  const float per_spin = MetresPerUnit * car->wheel_radius;  // surface speed per rad/s
  // What stays fixed through the sub-steps, lane i for wheel i.
  Wheels lat[3], fwd[3], lat_turn[3], fwd_turn[3], lat_spin[3], fwd_spin[3];
  Wheels stiffness, per_fade, cap, coupling, drive, brake;
  for (int i = 0; i < 4; i++) {
    SubStepWheel s;
    sub_step_wheel(car, w, i, tau, &s);
    for (int k = 0; k < 3; k++) {
      lat[k][i] = s.lat[k];
      fwd[k][i] = s.fwd[k];
      lat_turn[k][i] = s.lat_turn[k];
      fwd_turn[k][i] = s.fwd_turn[k];
      lat_spin[k][i] = s.lat_spin[k];
      fwd_spin[k][i] = s.fwd_spin[k];
    }
    stiffness[i] = s.stiffness;
    per_fade[i] = s.per_fade;
    cap[i] = s.cap;
    coupling[i] = w->coupling[i];
    drive[i] = w->drive_torque[i];
    brake[i] = w->brake_torque[i];
  }
  // What the sub-steps change, in locals (the car and w get it back at the end).
  float vel[3], ang_vel[3];
  for (int k = 0; k < 3; k++) {
    vel[k] = car->vel[k];
    ang_vel[k] = car->ang_vel[k];
  }
  Wheels spin, last_lat, last_slip, f_lat = {0, 0, 0, 0}, f_long = {0, 0, 0, 0};
  for (int i = 0; i < 4; i++) {
    spin[i] = car->wheel_spin[i];
    last_lat[i] = w->last_lat_speed[i];
    last_slip[i] = w->last_slip[i];
  }
  // Softening: each reversal of a slip's sign within the frame halves that
  // force's stiffness for the rest of the frame.
  Wheels soft_lat = {1, 1, 1, 1}, soft_long = {1, 1, 1, 1};
  const Wheels zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};

  for (int step = 0; step < TyreSubSteps; step++) {
    // The mounts' speeds along the wheels' axes.
    const Wheels vlat = vel[0] * lat[0] + vel[1] * lat[1] + vel[2] * lat[2] +
                        (ang_vel[0] * lat_turn[0] + ang_vel[1] * lat_turn[1] + ang_vel[2] * lat_turn[2]);
    const Wheels vfwd = vel[0] * fwd[0] + vel[1] * fwd[1] + vel[2] * fwd[2] +
                        (ang_vel[0] * fwd_turn[0] + ang_vel[1] * fwd_turn[1] + ang_vel[2] * fwd_turn[2]);
    const Wheels vw = per_spin * spin;

    // Above 10 m/s of surface speed the slip forces stiffen: doubled at
    // 10 + fade m/s for the same slip ratio.
    const Wheels excess = magnitude(vw) - FadeStartSpeed;
    const Wheels g = excess > 0.0f ? 1.0f + excess * per_fade : one;
    const Wheels per_speed = stiffness * g / (magnitude(vw) + 1e-7f);
    const Wheels a_lat = per_speed * magnitude(vlat) * soft_lat;
    const Wheels a_long = per_speed * magnitude(vw - vfwd) * soft_long;
    const Wheels slip = vfwd - vw;  // positive: the ground runs faster than the tyre
    Wheels fl = vlat >= 0.0f ? -a_lat : a_lat;
    Wheels fg = slip >= 0.0f ? -a_long : a_long;

    // Friction circle (a negative cap, from bad data, turns the force round).
    const Wheels len2 = fl * fl + fg * fg;
    const WheelMask over = (len2 > 1e-8f) & ((cap < 0.0f) | (len2 > cap * cap));
    for (int i = 0; i < 4; i++) {
      if (over[i]) {
        const float shrink = cap[i] / std::sqrt(len2[i]);
        fl[i] *= shrink;
        fg[i] *= shrink;
      }
    }

    for (int k = 0; k < 3; k++) {
      vel[k] += wheel_sum(fl * lat[k] + fg * fwd[k]) * tau_per_mass;
      ang_vel[k] += wheel_sum(fl * lat_spin[k] + fg * fwd_spin[k]);
    }
    vel[1] -= Gravity * tau;  // gravity enters the car only here

    if (step > 0) {
      soft_lat = vlat * last_lat < 0.0f ? soft_lat * 0.5f : soft_lat;
      soft_long = slip * last_slip < 0.0f ? soft_long * 0.5f : soft_long;
    }
    last_lat = vlat;
    last_slip = slip;
    f_lat = fl;
    f_long = fg;

    // Wheel spin: drive torque less the tyre's reaction (moment of inertia 1,
    // the engine's added through the coupling factor); the brake opposes the
    // spin and stops the wheel at 0, never reversing it.
    const Wheels turned = spin + tau * (drive - per_spin * fg) * coupling;
    const Wheels braked = turned - (turned >= 0.0f ? one : -one) * brake * tau * coupling;
    spin = turned * braked <= 0.0f ? zero : braked;
  }

  for (int k = 0; k < 3; k++) {
    car->vel[k] = vel[k];
    car->ang_vel[k] = ang_vel[k];
  }
  for (int i = 0; i < 4; i++) {
    car->wheel_spin[i] = spin[i];
    w->last_lat_speed[i] = last_lat[i];
    w->last_slip[i] = last_slip[i];
    car->force_lat[i] = f_lat[i];
    car->force_long[i] = f_long[i];
    car->grip_use[i] = std::sqrt(f_lat[i] * f_lat[i] + f_long[i] * f_long[i]) / (cap[i] + 0.001f);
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
    const float degrees = det_asinf(std::fmin(1.0f, w->slip_sine[i])) * 57.29578f;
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
