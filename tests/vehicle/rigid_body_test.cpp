// Rigid-body operations: point velocities with the negated third rate, forces
// with the three effective moments of inertia, prediction without change,
// velocity changes at a point, and the hull points' simplified velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"
#include "common/vecmath.h"

namespace {

// A car with a tilted orientation, centre of gravity off the origin, moving
// and turning.
CarState moving_car() {
  CarState car;
  std::memset(&car, 0, sizeof car);
  euler_rotation(0.2f, 0.7f, -0.3f, car.orient);
  car.cog[0] = 0.0f;
  car.cog[1] = 2.5f;
  car.cog[2] = 1.8f;
  car.mass = 1300.0f;
  car.inertia = 1900.0f;
  car.vel[0] = 3.0f;
  car.vel[1] = -0.5f;
  car.vel[2] = 20.0f;
  car.ang_vel[0] = 0.4f;
  car.ang_vel[1] = -0.8f;
  car.ang_vel[2] = 1.3f;
  return car;
}

void expect_vec_near(const float a[3], const float b[3], float tol, const char* what) {
  for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], tol) << what << " component " << k;
}

// The algebraic velocity vel + (M w) x r with w = (s0, s1, -s2), r in metres.
void reference_velocity(const CarState& car, const float p[3], float out[3]) {
  float g[3], r[3], w[3] = {car.ang_vel[0], car.ang_vel[1], -car.ang_vel[2]}, mw[3], t[3];
  mat3_apply(car.orient, car.cog, g);
  for (int k = 0; k < 3; k++) r[k] = 0.1f * (p[k] - g[k]);
  mat3_apply(car.orient, w, mw);
  vec3_cross(mw, r, t);
  for (int k = 0; k < 3; k++) out[k] = car.vel[k] + t[k];
}

TEST(RigidBody, PointVelocityMatrixUsesTheNegatedForwardRate) {
  const CarState car = moving_car();
  const float points[][3] = {{10, 0, 0}, {-7.6f, -3.1f, 13.3f}, {0, 12, -20}, {0, 2.5f, 1.8f}};
  for (const auto& p : points) {
    float k[9], kv[3], u[3], ref[3];
    point_velocity_matrix(&car, p, k);
    mat3_apply(k, car.ang_vel, kv);
    for (int i = 0; i < 3; i++) u[i] = car.vel[i] + kv[i];
    reference_velocity(car, p, ref);
    expect_vec_near(u, ref, 1e-4f, "K ang_vel");
    BodyMotion m;
    std::memcpy(m.vel, car.vel, sizeof m.vel);
    std::memcpy(m.ang_vel, car.ang_vel, sizeof m.ang_vel);
    float s[3];
    state_point_velocity(&car, p, m, s);
    expect_vec_near(s, ref, 1e-4f, "state_point_velocity");
  }
}

TEST(RigidBody, PositiveStoredRollRateMovesTheRightSideDown) {
  CarState car;
  std::memset(&car, 0, sizeof car);
  mat3_identity(car.orient);
  car.ang_vel[2] = 1.0f;  // stored: algebraically -1 rad/s about the forward axis
  const float right[3] = {10, 0, 0};  // 1 m to the right of the centre of gravity
  float k[9], u[3];
  point_velocity_matrix(&car, right, k);
  mat3_apply(k, car.ang_vel, u);
  EXPECT_NEAR(u[0], 0.0f, 1e-6f);
  EXPECT_NEAR(u[1], -1.0f, 1e-6f);
  EXPECT_NEAR(u[2], 0.0f, 1e-6f);
}

TEST(RigidBody, ForcesUseTheThreeMomentsOfInertia) {
  CarState car;
  std::memset(&car, 0, sizeof car);
  mat3_identity(car.orient);
  car.mass = 1000.0f;
  car.inertia = 2000.0f;
  // 100 N for 0.5 s (an impulse of 50 N s) at offsets from the centre of
  // gravity at the origin; the angular change is (r x J) . axis / inertia.
  struct Case {
    float offset[3], force[3];
    float dvel[3], dang[3];
  };
  const Case cases[] = {
      // pure force at the centre: no turn
      {{0, 0, 0}, {100, 0, 0}, {0.05f, 0, 0}, {0, 0, 0}},
      // up force 1 m forward: torque (r x F) = (0,0,1)x(0,100,0) = (-100,0,0): pitch, inertia 0.97 I
      {{0, 0, 10}, {0, 100, 0}, {0, 0.05f, 0}, {-50.0f / (0.97f * 2000.0f), 0, 0}},
      // sideways force 1 m forward: torque (0,0,1)x(100,0,0) = (0,100,0): yaw, inertia I
      {{0, 0, 10}, {100, 0, 0}, {0.05f, 0, 0}, {0, 50.0f / 2000.0f, 0}},
      // up force 1 m to the right: torque (1,0,0)x(0,100,0) = (0,0,100): roll, inertia 0.6 I, stored negated
      {{10, 0, 0}, {0, 100, 0}, {0, 0.05f, 0}, {0, 0, -50.0f / (0.6f * 2000.0f)}},
  };
  for (const Case& c : cases) {
    CarState a = car;
    ForceEntry e;
    std::memcpy(e.offset, c.offset, sizeof e.offset);
    std::memcpy(e.force, c.force, sizeof e.force);
    const BodyMotion predicted = predict_forces(&a, &e, 1, 0.5f);
    EXPECT_EQ(std::memcmp(&a, &car, sizeof car), 0) << "predict_forces changed the car";
    apply_forces(&a, &e, 1, 0.5f);
    expect_vec_near(a.vel, c.dvel, 1e-6f, "vel");
    expect_vec_near(a.ang_vel, c.dang, 1e-6f, "ang_vel");
    expect_vec_near(predicted.vel, a.vel, 0.0f, "predicted vel");
    expect_vec_near(predicted.ang_vel, a.ang_vel, 0.0f, "predicted ang_vel");
  }
}

// The turn per newton that the tyre sub-steps sum up is the turn
// apply_forces gives: for each axis of the tilted car and levers on all sides.
TEST(RigidBody, AngularResponseIsTheTurnOfApplyForces) {
  const CarState car = moving_car();
  const float offsets[][3] = {{7, -3, 12}, {-7, -3, 12}, {7, -3, -14}, {-7, -3, -14}, {0, 5, 0}};
  const float directions[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0, -0.8f}};
  for (const auto& p : offsets) {
    for (const auto& d : directions) {
      const float f = 2500.0f, dt = 0.01f / 64;
      ForceEntry e;
      for (int k = 0; k < 3; k++) {
        e.offset[k] = p[k];
        e.force[k] = f * d[k];
      }
      CarState a = car;
      apply_forces(&a, &e, 1, dt);
      float out[3], turn[3];
      angular_response(&car, p, d, dt, out);
      for (int k = 0; k < 3; k++) turn[k] = a.ang_vel[k] - car.ang_vel[k];
      for (int k = 0; k < 3; k++) out[k] *= f;
      expect_vec_near(out, turn, 1e-6f, "turn per newton");
    }
  }
}

TEST(RigidBody, VelocityChangeAlongTheLeverOnlyMovesTheBody) {
  CarState car = moving_car();
  const CarState before = car;
  // Lever p along the lateral axis (no up part): a change along it is all linear.
  float p[3], dv[3];
  mat3_column(car.orient, 0, p);
  for (int k = 0; k < 3; k++) {
    p[k] *= 10.0f;
    dv[k] = -0.3f * p[k];
  }
  apply_velocity_change(&car, p, dv);
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(car.vel[k], before.vel[k] + dv[k], 1e-5f) << k;
    EXPECT_NEAR(car.ang_vel[k], before.ang_vel[k], 1e-6f) << k;
  }
}

TEST(RigidBody, VelocityChangeAcrossTheLeverTurnsTheBodyWithAFifth) {
  CarState car;
  std::memset(&car, 0, sizeof car);
  mat3_identity(car.orient);
  // Lever 2 m forward and 1 m up; the up part counts 20 %: u = (0, 2, 20).
  const float p[3] = {0, 10, 20};
  const float dv[3] = {1, 0, 0};  // across the lever
  apply_velocity_change(&car, p, dv);
  EXPECT_NEAR(car.vel[0], 0.8f, 1e-6f);
  EXPECT_NEAR(car.vel[1], 0.0f, 1e-6f);
  EXPECT_NEAR(car.vel[2], 0.0f, 1e-6f);
  // r = (0, 0.2, 2) m, e = (0.2, 0, 0): t = r x e = (0, 0.4, -0.04); |r| = 2.00998.
  const float len = std::sqrt(0.04f + 4.0f);
  EXPECT_NEAR(car.ang_vel[0], 0.0f, 1e-6f);
  EXPECT_NEAR(car.ang_vel[1], 0.4f / len, 1e-6f);
  EXPECT_NEAR(car.ang_vel[2], 0.04f / len, 1e-6f);  // stored negated
  // A push at the origin has no lever: all linear, nothing undefined.
  CarState c2;
  std::memset(&c2, 0, sizeof c2);
  mat3_identity(c2.orient);
  const float zero[3] = {0, 0, 0};
  apply_velocity_change(&c2, zero, dv);
  EXPECT_EQ(c2.vel[0], 1.0f);
  for (float s : c2.ang_vel) EXPECT_EQ(s, 0.0f);
}

TEST(RigidBody, HullPointVelocityHalvesTheTurnAndShortensTheHeight) {
  CarState car;
  std::memset(&car, 0, sizeof car);
  mat3_identity(car.orient);
  car.vel[2] = 5.0f;
  car.cog[2] = 7.0f;  // ignored by the hull rule
  struct Case {
    float s[3], p[3], expect[3];
  };
  const Case cases[] = {
      // yaw 1 rad/s, point 1 m forward: (0,1,0) x (0,0,1) = (1,0,0), halved
      {{0, 1, 0}, {0, 0, 10}, {0.5f, 0, 5}},
      // pitch 1 rad/s, point 1 m up (counts 0.8 m): (1,0,0) x (0,0.8,0) = (0,0,0.8), halved
      {{1, 0, 0}, {0, 10, 0}, {0, 0, 5.4f}},
      // stored roll +1 (algebraic -1 about forward), point 1 m right: (0,0,-1) x (1,0,0) = (0,-1,0), halved
      {{0, 0, 1}, {10, 0, 0}, {0, -0.5f, 5}},
  };
  for (const Case& c : cases) {
    std::memcpy(car.ang_vel, c.s, sizeof c.s);
    float u[3];
    hull_point_velocity(&car, c.p, u);
    expect_vec_near(u, c.expect, 1e-6f, "hull point velocity");
  }
}

}  // namespace
