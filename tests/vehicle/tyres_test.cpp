// Tyre model: brakes stop a wheel at 0 without reversing it, the wheel
// states, the speed factor of the slip forces, the friction circle and the
// skid intensity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_fixture.h"
#include "vehicle/suspension.h"
#include "vehicle/tyres.h"
#include "vehicle/wheel_step.h"

namespace {

struct Tyres : ::testing::Test {
  CarSpec spec = sample_car_spec();
  CarState car{};
  WheelStep w{};
  void SetUp() override {
    ASSERT_GT(spec.Masse, 0.0f);
    make_car(&car, &spec);
    for (int i = 0; i < 4; i++) {
      mat3_identity(car.ground_frame[i]);
      w.mu[i] = car.grip;
      w.slip_scale[i] = 0.3f;
      w.coupling[i] = 1.0f;
    }
    wheel_mounts(&car, &w);
  }
  // Surface speed (m/s) -> wheel spin (rad/s).
  float spin_for(float surface) const { return surface / (0.1f * car.wheel_radius); }
};

TEST_F(Tyres, BrakeStopsTheWheelAtZeroAndNeverReversesIt) {
  struct Case {
    float spin, drive, brake;
  };
  const Case cases[] = {
      {30.0f, 0.0f, 5000.0f},     // forward spin braked hard
      {-30.0f, 0.0f, 5000.0f},    // backward spin
      {0.0f, 200.0f, 5000.0f},    // standing, drive weaker than the brake
      {0.0f, -200.0f, 5000.0f},
      {2.0f, 0.0f, 100000.0f},    // stops within the first sub-step
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; i++) {
      car.wheel_load[i] = 0.0f;  // wheels in the air: only drive and brake act
      car.wheel_spin[i] = c.spin;
      w.drive_torque[i] = c.drive;
      w.brake_torque[i] = c.brake;
    }
    tyre_setup(&car, &w);
    for (int frame = 0; frame < 10; frame++) {
      tyre_substeps(&car, &w, 0.05f);
      for (int i = 0; i < 4; i++) ASSERT_EQ(car.wheel_spin[i], 0.0f) << c.spin << " frame " << frame;
    }
  }
  // A brake weaker than the drive lets the wheel turn with the drive.
  for (int i = 0; i < 4; i++) {
    car.wheel_spin[i] = 0.0f;
    w.drive_torque[i] = 200.0f;
    w.brake_torque[i] = 50.0f;
  }
  tyre_substeps(&car, &w, 0.01f);
  EXPECT_NEAR(car.wheel_spin[0], 0.01f * 150.0f, 1e-3f);
}

TEST_F(Tyres, WheelStatesFromWheelAgainstGroundSpeed) {
  struct Case {
    float ground, surface;
    uint8_t state;
  };
  const Case cases[] = {
      {20.0f, 0.0f, WheelLocked},      // ratio 0
      {20.0f, 9.9f, WheelLocked},      // ratio below 0.5
      {20.0f, 10.1f, WheelRolling},
      {20.0f, 20.0f, WheelRolling},
      {20.0f, 32.0f, WheelSpinning},   // 1.6 times the ground speed
      {-20.0f, -35.0f, WheelSpinning}, // backwards too
      {0.5f, 2.5f, WheelSpinning},     // slow: more than 2 m/s of wheel speed spins
      {0.5f, 1.5f, WheelRolling},
      {0.0f, -2.5f, WheelSpinning},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; i++) {
      car.wheel_fwd_speed[i] = c.ground;
      car.wheel_spin[i] = spin_for(c.surface);
    }
    classify_wheels(&car, &w);
    for (int i = 0; i < 4; i++) EXPECT_EQ(car.wheel_state[i], c.state) << c.ground << " / " << c.surface;
  }
}

// Lateral force of one sub-step of no time at lateral speed lat and wheel
// surface speed surface, with friction high enough never to cap it.
float lateral_force(CarState* car, WheelStep* w, float surface, float lat) {
  for (int i = 0; i < 4; i++) {
    car->wheel_load[i] = 1e9f;
    car->wheel_spin[i] = surface / (0.1f * car->wheel_radius);
  }
  car->vel[0] = lat;
  car->vel[1] = 0.0f;
  car->vel[2] = surface;
  for (float& s : car->ang_vel) s = 0.0f;
  tyre_setup(car, w);
  tyre_substeps(car, w, 0.0f);
  return car->force_lat[0];
}

TEST_F(Tyres, SlipForcesStiffenAboveTenMetresPerSecond) {
  // Same slip ratio (lateral speed / surface speed) at several surface speeds.
  const float fade = car.fade_front;
  const float base = lateral_force(&car, &w, 5.0f, 0.5f);
  EXPECT_LT(base, 0.0f) << "the force opposes the lateral motion";
  EXPECT_NEAR(base, -(1.0f / 0.3f) * (0.5f / 5.0f) * 6000.0f, 1.0f);
  EXPECT_NEAR(lateral_force(&car, &w, 10.0f, 1.0f), base, 1.0f);   // up to 10 m/s the factor is 1
  EXPECT_NEAR(lateral_force(&car, &w, 10.0f + fade, 0.1f * (10.0f + fade)), 2.0f * base, 2.0f);
  EXPECT_GT(lateral_force(&car, &w, 10.0f, -1.0f), 0.0f);
  // Without a fade value the factor stays 1 instead of dividing by zero.
  car.fade_front = 0.0f;
  EXPECT_NEAR(lateral_force(&car, &w, 30.0f, 3.0f), base, 1.0f);
}

TEST_F(Tyres, FrictionCircleCapsTheCombinedForce) {
  for (int i = 0; i < 4; i++) {
    car.wheel_load[i] = 3000.0f;
    car.wheel_spin[i] = 0.0f;  // locked wheels sliding sideways and forward
  }
  car.vel[0] = 3.0f;
  car.vel[2] = 10.0f;
  tyre_setup(&car, &w);
  tyre_substeps(&car, &w, 0.0f);
  for (int i = 0; i < 4; i++) {
    const float len = std::hypot(car.force_lat[i], car.force_long[i]);
    EXPECT_NEAR(len, w.mu[i] * 3000.0f, 0.5f) << i;
    EXPECT_NEAR(car.grip_use[i], len / (w.mu[i] * 3000.0f + 0.001f), 1e-5f) << i;
    EXPECT_LT(car.force_long[i], 0.0f) << "a locked wheel brakes";
    EXPECT_LT(car.force_lat[i], 0.0f) << "against the sideways motion";
    EXPECT_NEAR(car.force_lat[i] / car.force_long[i], 0.3f, 1e-3f) << "the direction of the slide";
  }
}

TEST_F(Tyres, SkidIntensityFromSlipAngleLateralSpeedAndForce) {
  // Wheels rolling at the ground's forward speed while the car slides
  // sideways; the lateral force is at the friction limit (a quarter of it
  // already counts fully), so the slip angle (8 to 22 degrees) and the
  // lateral speed (0.25 to 15.25 m/s) decide.
  struct Case {
    float fwd, lat, skid;
  };
  const Case cases[] = {
      {20.0f, 20.0f, 1.0f},                                  // 45 degrees at 20 m/s
      {10.0f, 5.7735f, (5.7735f - 0.25f) * 0.0666667f},     // 30 degrees: lateral speed decides
      {30.0f, 8.0368f, (15.0f - 8.0f) * 0.0714286f * (8.0368f - 0.25f) * 0.0666667f},  // 15 degrees
      {10.0f, 1.0f, 0.0f},                                   // under 8 degrees
      {10.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; i++) {
      car.wheel_load[i] = 4000.0f;
      car.wheel_spin[i] = spin_for(c.fwd);
    }
    car.vel[0] = c.lat;
    car.vel[1] = 0.0f;
    car.vel[2] = c.fwd;
    tyre_setup(&car, &w);
    tyre_substeps(&car, &w, 0.0f);
    wheel_speeds(&car, &w);
    classify_wheels(&car, &w);
    for (int i = 0; i < 4; i++) {
      EXPECT_NEAR(car.skid[i], c.skid, 2e-3f) << c.fwd << " / " << c.lat << " wheel " << i;
      EXPECT_EQ(car.wheel_state[i], WheelRolling) << i;
    }
  }
}

}  // namespace
