// Suspension: a wheel hanging below full droop loses contact and spring
// force; a contact beyond the bump stop lifts the body at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_fixture.h"
#include "common/vecmath.h"
#include "vehicle/rigid_body.h"
#include "vehicle/suspension.h"
#include "vehicle/wheel_step.h"

namespace {

struct Suspension : ::testing::Test {
  CarSpec spec = sample_car_spec();
  CarState car{};
  WheelStep w{};
  float up[3];
  void SetUp() override {
    ASSERT_GT(spec.Masse, 0.0f);
    make_car(&car, &spec);
    // A tilted car: the suspension works along its own up axis.
    euler_rotation(0.1f, 0.4f, 0.05f, car.orient);
    for (int i = 0; i < 4; i++) std::memcpy(car.ground_frame[i], car.orient, sizeof car.orient);
    car.pos[0] = 100.0f;
    car.pos[1] = 20.0f;
    car.pos[2] = -50.0f;
    mat3_column(car.orient, 1, up);
    wheel_mounts(&car, &w);
  }
  // Contact of wheel i at length len above its mount along the up axis.
  void contact_at(int i, float len) {
    for (int k = 0; k < 3; k++) w.contact[i][k] = car.pos[k] + w.mount[i][k] + len * up[k];
  }
  // All four springs settled at len (no damper or anti-roll force), contact bits set.
  void settled(float len) {
    for (int i = 0; i < 4; i++) {
      car.susp_len[i] = car.susp_mean[i] = len;
      contact_at(i, len);
    }
    car.flags = 0xF;
  }
};

TEST_F(Suspension, WheelBelowFullDroopLosesContactAndSpringForce) {
  struct Case {
    float below;  // units below spring_min
    bool contact;
  };
  const Case cases[] = {{0.3f, false}, {0.05f, false}, {-0.3f, true}};
  for (const Case& c : cases) {
    const float len = car.spring_min - c.below;
    settled(c.below > 0 ? car.spring_min : len);
    for (int i = 0; i < 4; i++) contact_at(i, len);
    const float vel_before[3] = {car.vel[0], car.vel[1], car.vel[2]};
    suspension_step(&car, &w, 0.01f);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(bool(car.flags & (CarWheelContact0 << i)), c.contact) << c.below << " wheel " << i;
      EXPECT_NEAR(car.susp_raw[i], len, 1e-4f) << i;
      EXPECT_EQ(car.susp_len[i], c.contact ? car.susp_raw[i] : car.spring_min) << i;
    }
    float dv = 0;
    for (int k = 0; k < 3; k++) dv += std::fabs(car.vel[k] - vel_before[k]);
    if (c.contact) {
      EXPECT_GT(dv, 0.0f) << "a compressed spring pushes";
    } else {
      EXPECT_EQ(dv, 0.0f) << "no spring, damper or anti-roll force at full droop";
    }
    for (int i = 0; i < 4; i++)
      for (int k = 0; k < 3; k++) EXPECT_EQ(car.contact_point[i][k], w.contact[i][k]);
  }
}

TEST_F(Suspension, ContactBeyondTheBumpStopLiftsTheBodyAtOnce) {
  const float mid = 0.5f * (car.spring_min + car.spring_max);
  settled(mid);
  contact_at(2, car.spring_max + 2.0f);  // rear-left 2 units beyond the stop
  contact_at(1, car.spring_max + 0.5f);  // front-right less far: the largest overshoot counts
  const float before[3] = {car.pos[0], car.pos[1], car.pos[2]};
  // With no time step the forces do nothing; the lift still happens.
  suspension_step(&car, &w, 0.0f);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(car.pos[k] - before[k], 2.0f * up[k], 1e-4f) << k;
  EXPECT_EQ(car.susp_len[2], car.spring_max);
  EXPECT_NEAR(car.susp_raw[2], car.spring_max + 2.0f, 1e-4f);
  EXPECT_EQ(car.susp_len[1], car.spring_max);
  EXPECT_NEAR(car.susp_len[0], mid, 1e-4f);
  // The means of the previous and the new lengths are kept for the damper.
  EXPECT_NEAR(car.susp_mean[2], 0.5f * (mid + car.spring_max), 1e-5f);
}

TEST_F(Suspension, StaticSpringsCarryTheWeight) {
  // At the static length the four spring forces add up to the weight: one
  // second of them and of gravity leaves the car still (forces along up).
  settled(rest_spring_length(&car));
  mat3_identity(car.orient);
  for (int i = 0; i < 4; i++) mat3_identity(car.ground_frame[i]);
  mat3_column(car.orient, 1, up);
  wheel_mounts(&car, &w);
  for (int i = 0; i < 4; i++) contact_at(i, rest_spring_length(&car));
  suspension_step(&car, &w, 1.0f);
  EXPECT_NEAR(car.vel[1], 9.81f, 1e-3f);
  EXPECT_NEAR(car.vel[0], 0.0f, 1e-5f);
  EXPECT_NEAR(car.vel[2], 0.0f, 1e-5f);
  for (int i = 0; i < 4; i++) {
    const float share = i < 2 ? car.front_share : 1 - car.front_share;
    EXPECT_GT(car.wheel_load[i], 0.25f * share * car.mass * 9.81f) << i;  // halfway from the old load
  }
}

}  // namespace
