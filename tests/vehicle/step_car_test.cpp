// The whole physics step on a flat test ground and in empty space: rest,
// a step without time, the turn of the orientation, driving, braking,
// steering and the mirror symmetry of left and right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vehicle/car_fixture.h"
#include "common/vecmath.h"
#include "vehicle/rigid_body.h"

namespace {

struct FlatCar : ::testing::Test {
  FlatGround ground;
  CarSpec spec = sample_car_spec();
  CarState car{};
  void SetUp() override {
    ASSERT_TRUE(ground.loaded) << ground.error;
    ASSERT_GT(spec.Masse, 0.0f);
    make_car(&car, &spec);
    place_at_rest(&car, 0.0f, -2000.0f);
  }
  void run(float seconds, float dt = 0.01f) {
    const int steps = int(std::lround(seconds / dt));
    for (int s = 0; s < steps; s++) step_car(&car, dt);
  }
};

TEST_F(FlatCar, StaysAtRestWithoutInputs) {
  run(3.0f);  // settle on the springs
  float start[3];
  std::memcpy(start, car.pos, sizeof start);
  for (int s = 0; s < 1000; s++) {
    step_car(&car, 0.01f);
    ASSERT_LT(car.speed, 0.01f) << "step " << s;
  }
  // Less than 1 mm (0.01 world units) in 10 s.
  EXPECT_LT(distance3(car.pos, start), 0.01f);
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(car.flags & (CarWheelContact0 << i)) << "wheel " << i;
    EXPECT_EQ(car.wheel_state[i], 0) << "wheel " << i;
    EXPECT_NEAR(car.susp_len[i], rest_spring_length(&car), 0.2f) << "wheel " << i;
  }
}

TEST_F(FlatCar, StepWithoutTimeChangesNothing) {
  run(1.0f);
  car.throttle = 0.5f;
  car.steer_target = 0.3f;
  run(1.0f);  // moving and turning
  CarState before = car;
  step_car(&car, 0.0f);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(car.pos[k], before.pos[k]) << k;
    EXPECT_EQ(car.vel[k], before.vel[k]) << k;
    EXPECT_EQ(car.ang_vel[k], before.ang_vel[k]) << k;
  }
  for (int k = 0; k < 9; k++) EXPECT_EQ(car.orient[k], before.orient[k]) << k;
  EXPECT_EQ(car.accel_lat, 0.0f);
  EXPECT_EQ(car.accel_long, 0.0f);
  EXPECT_EQ(car.rpm, before.rpm);
  EXPECT_EQ(car.steer, before.steer);
  EXPECT_EQ(car.clutch, before.clutch);
  EXPECT_EQ(car.shift_hold, before.shift_hold);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(car.wheel_spin[i], before.wheel_spin[i]) << i;
    EXPECT_TRUE(std::isfinite(car.force_lat[i]) && std::isfinite(car.force_long[i])) << i;
  }
}

TEST_F(FlatCar, DrivesBrakesAndSteers) {
  run(1.0f);
  float start[3];
  std::memcpy(start, car.pos, sizeof start);
  // Full throttle for 8 s: forward along +z, in a higher gear.
  car.throttle = 1.0f;
  run(8.0f);
  EXPECT_GT(car.speed, 15.0f);
  EXPECT_GT(car.vel[2], 15.0f);
  EXPECT_NEAR(car.pos[0], start[0], 5.0f);
  EXPECT_GE(car.gear, 2);
  EXPECT_GT(car.rpm, 1500.0f);
  // Steering right (positive) turns toward +x.
  car.throttle = 0.3f;
  car.steer_target = 0.1f;
  run(2.0f);
  EXPECT_GT(car.vel[0], 1.0f);
  EXPECT_GT(car.accel_lat, 0.5f);  // toward the lateral (right) axis
  // Full brake stops the car and holds it.
  car.throttle = 0.0f;
  car.steer_target = 0.0f;
  car.brake = 1.0f;
  run(8.0f);
  EXPECT_LT(car.speed, 0.05f);
  for (int i = 0; i < 4; i++) EXPECT_EQ(car.wheel_spin[i], 0.0f) << i;
}

TEST(StepCarInSpace, AngularVelocityTurnsOrientByNegatedForwardRate) {
  // No world loaded: no ground, no collision; the car falls and turns freely.
  CarSpec spec = sample_car_spec();
  CarState car;
  make_car(&car, &spec);
  car.ang_vel[2] = 1.0f;
  car.brake = 0.0f;
  for (float& load : car.wheel_load) load = 0.0f;  // wheels in the air carry nothing
  step_car(&car, 0.1f);
  // orient = I x R_z(-0.1): the algebraic rotation by -0.1 about the forward axis.
  const float s = std::sin(0.1f), c = std::cos(0.1f);
  const float expect[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_NEAR(car.orient[k], expect[k], 1e-6f) << k;
  EXPECT_NEAR(car.ang_vel[2], 1.0f, 1e-6f);
  // Gravity over the step, nothing else.
  EXPECT_NEAR(car.vel[1], -0.981f, 1e-4f);
  // The centre of gravity stays on its vertical line while the body turns about it.
  float g_before[3], g_after[3];
  mat3_apply(car.prev_orient, car.cog, g_before);
  mat3_apply(car.orient, car.cog, g_after);
  EXPECT_NEAR(car.pos[0] + g_after[0], car.prev_pos[0] + g_before[0], 1e-4f);
  for (int i = 0; i < 4; i++) EXPECT_FALSE(car.flags & (CarWheelContact0 << i));
}

// One drive with constant steering, and its mirror image: the lateral
// offsets (x) are opposite within 1 mm after 10 s and the rest agrees.
TEST(StepCarSymmetry, SwappedSteeringMirrorsTheTrajectory) {
  FlatGround ground;
  ASSERT_TRUE(ground.loaded) << ground.error;
  CarSpec spec = sample_car_spec();
  std::vector<float> x[2], z[2];
  for (int side = 0; side < 2; side++) {
    CarState car;
    make_car(&car, &spec);
    place_at_rest(&car, 0.0f, -2000.0f);
    const float sign = side == 0 ? 1.0f : -1.0f;
    for (int s = 0; s < 1000; s++) {
      const float t = float(s) * 0.01f;
      car.throttle = t < 5.0f ? 0.8f : 0.3f;
      car.steer_target = sign * (t < 2.0f ? 0.0f : (t < 6.0f ? 0.15f : -0.05f));
      car.brake = t > 8.0f ? 0.3f : 0.0f;
      step_car(&car, 0.01f);
      x[side].push_back(car.pos[0]);
      z[side].push_back(car.pos[2]);
    }
  }
  EXPECT_GT(std::fabs(x[0].back()), 50.0f) << "the drive should turn well away from the line";
  EXPECT_NEAR(x[0].back(), -x[1].back(), 0.01f);
  EXPECT_NEAR(z[0].back(), z[1].back(), 0.01f);
  for (size_t s = 0; s < x[0].size(); s += 100) EXPECT_NEAR(x[0][s], -x[1][s], 0.01f) << s;
}

}  // namespace
