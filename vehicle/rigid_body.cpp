// Rigid-body operations: point velocities, forces over a time, velocity
// changes at a point, and the turn of the orientation over a step.
//
// Angular velocity convention. ang_vel = (s0, s1, s2) holds the rates about the
// car's lateral, up and forward axes in rad/s, but the third is stored with the
// opposite sign to the algebraic rate about the forward axis: the rotation
// vector is w = (s0, s1, -s2) in body axes. This file is the only place that
// knows it: rotation_vector() turns stored rates into w, and every torque
// update writes -(torque about the forward axis) into s2. point_velocity_matrix
// folds the sign into its third column so callers can multiply K by ang_vel as
// stored, and the step rotation R(a, b, c) = R_y(b) R_x(a) R_z(-c) takes the
// stored rates as they are (R_z(-c) is the same sign flip).
#include "vehicle/rigid_body.h"

#include <cmath>

#include "vehicle/car_state.h"
#include "common/vecmath.h"

// Moments of inertia about the lateral and forward axes as shares of the one
// about the up axis (inertia, kg m^2): pitch 0.97 I, roll 0.6 I.
static const float PitchInertiaShare = 0.97f;
static const float RollInertiaShare = 0.6f;

// The algebraic rotation vector (body axes) of stored rates.
static void rotation_vector(const float s[3], float w[3]) {
  w[0] = s[0];
  w[1] = s[1];
  w[2] = -s[2];
}

// Lever of offset p about the centre of gravity, in metres, world axes.
static void lever(const CarState* car, const float p[3], float r[3]) {
  float g[3];
  mat3_apply(car->orient, car->cog, g);
  for (int k = 0; k < 3; k++) r[k] = MetresPerUnit * (p[k] - g[k]);
}

// vel + (M w) x r with w the rotation vector of ang_vel.
static void motion_velocity_at(const CarState* car, const float r[3], const float vel[3], const float ang_vel[3],
                               float out[3]) {
  float w[3], mw[3], t[3];
  rotation_vector(ang_vel, w);
  mat3_apply(car->orient, w, mw);
  vec3_cross(mw, r, t);
  for (int k = 0; k < 3; k++) out[k] = vel[k] + t[k];
}

void point_velocity_matrix(const CarState* car, const float p[3], float k[9]) {
  float r[3], c[3], col[3];
  lever(car, p, r);
  for (int i = 0; i < 3; i++) {
    mat3_column(car->orient, i, c);
    vec3_cross(c, r, col);
    // The stored third rate is the negated one: its column is -(c2 x r).
    const float sign = i == 2 ? -1.0f : 1.0f;
    for (int row = 0; row < 3; row++) k[row * 3 + i] = sign * col[row];
  }
}

void hull_point_velocity(const CarState* car, const float p[3], float out[3]) {
  float b[3], w[3], t[3], mt[3];
  mat3_apply_transposed(car->orient, p, b);
  const float rb[3] = {0.1f * b[0], 0.08f * b[1], 0.1f * b[2]};
  rotation_vector(car->ang_vel, w);
  vec3_cross(w, rb, t);
  mat3_apply(car->orient, t, mt);
  for (int k = 0; k < 3; k++) out[k] = car->vel[k] + 0.5f * mt[k];
}

// Adds the impulses of the entries over dt to a motion.
static void add_force_impulses(const CarState* car, const ForceEntry* entries, int count, float dt, float vel[3],
                               float ang_vel[3]) {
  float impulse[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
  float g[3];  // centre of gravity, world-axis offset from pos
  mat3_apply(car->orient, car->cog, g);
  for (int e = 0; e < count; e++) {
    float j[3], r[3], t[3];
    for (int k = 0; k < 3; k++) {
      j[k] = entries[e].force[k] * dt;
      r[k] = MetresPerUnit * (entries[e].offset[k] - g[k]);
    }
    vec3_cross(r, j, t);
    for (int k = 0; k < 3; k++) {
      impulse[k] += j[k];
      torque[k] += t[k];
    }
  }
  for (int k = 0; k < 3; k++) vel[k] += impulse[k] / car->mass;
  float c0[3], c1[3], c2[3];
  mat3_column(car->orient, 0, c0);
  mat3_column(car->orient, 1, c1);
  mat3_column(car->orient, 2, c2);
  const float inertia = car->inertia;
  ang_vel[0] += vec3_dot(torque, c0) / (PitchInertiaShare * inertia);
  ang_vel[1] += vec3_dot(torque, c1) / inertia;
  ang_vel[2] -= vec3_dot(torque, c2) / (RollInertiaShare * inertia);
}

void angular_response(const CarState* car, const float p[3], const float d[3], float dt, float out[3]) {
  float r[3], j[3], t[3];
  lever(car, p, r);
  for (int k = 0; k < 3; k++) j[k] = d[k] * dt;
  vec3_cross(r, j, t);
  float c0[3], c1[3], c2[3];
  mat3_column(car->orient, 0, c0);
  mat3_column(car->orient, 1, c1);
  mat3_column(car->orient, 2, c2);
  const float inertia = car->inertia;
  out[0] = vec3_dot(t, c0) / (PitchInertiaShare * inertia);
  out[1] = vec3_dot(t, c1) / inertia;
  out[2] = -(vec3_dot(t, c2) / (RollInertiaShare * inertia));
}

void apply_forces(CarState* car, const ForceEntry* entries, int count, float dt) {
  add_force_impulses(car, entries, count, dt, car->vel, car->ang_vel);
}

BodyMotion predict_forces(const CarState* car, const ForceEntry* entries, int count, float dt) {
  BodyMotion m;
  for (int k = 0; k < 3; k++) {
    m.vel[k] = car->vel[k];
    m.ang_vel[k] = car->ang_vel[k];
  }
  add_force_impulses(car, entries, count, dt, m.vel, m.ang_vel);
  return m;
}

void state_point_velocity(const CarState* car, const float p[3], const BodyMotion& motion, float out[3]) {
  float r[3];
  lever(car, p, r);
  motion_velocity_at(car, r, motion.vel, motion.ang_vel, out);
}

void apply_velocity_change(CarState* car, const float p[3], const float dv[3]) {
  float c0[3], c1[3], c2[3];
  mat3_column(car->orient, 0, c0);
  mat3_column(car->orient, 1, c1);
  mat3_column(car->orient, 2, c2);
  // The lever with 80 % of its up component removed: a push low or high on
  // the body turns it less than its height alone would.
  float u[3];
  const float up = vec3_dot(p, c1);
  for (int k = 0; k < 3; k++) u[k] = p[k] - 0.8f * up * c1[k];
  const float uu = vec3_dot(u, u);
  if (uu == 0.0f) {
    // A push at the centre has no lever: all of it moves the body.
    for (int k = 0; k < 3; k++) car->vel[k] += dv[k];
    return;
  }
  // A fifth of the part of dv across the lever turns the body instead of moving it.
  const float along = vec3_dot(dv, u) / uu;
  float e[3];
  for (int k = 0; k < 3; k++) {
    e[k] = 0.2f * (dv[k] - along * u[k]);
    car->vel[k] += dv[k] - e[k];
  }
  float r[3], t[3];
  for (int k = 0; k < 3; k++) r[k] = MetresPerUnit * u[k];
  vec3_cross(r, e, t);
  const float rl = vec3_length(r);
  car->ang_vel[0] += vec3_dot(t, c0) / rl;
  car->ang_vel[1] += vec3_dot(t, c1) / rl;
  car->ang_vel[2] -= vec3_dot(t, c2) / rl;
}

void integrate_orientation(CarState* car, float dt) {
  float g0[3], g1[3], rot[9];
  mat3_apply(car->orient, car->cog, g0);
  euler_rotation(dt * car->ang_vel[0], dt * car->ang_vel[1], dt * car->ang_vel[2], rot);
  mat3_mul(car->orient, rot, car->orient);
  mat3_apply(car->orient, car->cog, g1);
  for (int k = 0; k < 3; k++) car->pos[k] += g0[k] - g1[k];
}
