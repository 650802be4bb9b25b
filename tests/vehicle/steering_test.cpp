// Steering rate (4 rad/s away from the centre, 8 rad/s back toward it,
// chosen once per step from the starting side) and the Ackermann angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_state.h"
#include "vehicle/steering.h"

namespace {

CarState steering_car() {
  CarState car;
  std::memset(&car, 0, sizeof car);
  car.mount_front[0] = 7.6f;
  car.mount_front[2] = 13.3f;
  car.mount_rear[0] = 7.5f;
  car.mount_rear[2] = -13.3f;
  return car;
}

TEST(Steering, RateDependsOnTheStartingSide) {
  struct Case {
    float steer, target, dt, expect;
  };
  const Case cases[] = {
      {0.5f, -0.5f, 0.1f, -0.3f},   // back toward the centre at 8 rad/s for the whole step, across it
      {0.0f, 0.5f, 0.1f, 0.4f},     // away from the centre at 4 rad/s
      {0.0f, -0.5f, 0.1f, -0.4f},
      {-0.5f, 0.5f, 0.1f, 0.3f},    // mirrored
      {0.2f, 0.5f, 0.1f, 0.5f},     // reaches the target, not beyond
      {0.3f, 0.25f, 0.1f, 0.25f},
      {0.0f, 2.0f, 1.0f, 0.8f},     // clamped to 0.8
      {0.0f, -2.0f, 1.0f, -0.8f},
      {0.4f, 0.4f, 0.1f, 0.4f},     // at the target
      {0.4f, 0.0f, 0.0f, 0.4f},     // no time, no movement
  };
  for (const Case& c : cases) {
    CarState car = steering_car();
    car.steer = c.steer;
    car.steer_target = c.target;
    steering_step(&car, c.dt);
    EXPECT_NEAR(car.steer, c.expect, 1e-6f) << c.steer << " -> " << c.target << " in " << c.dt;
  }
}

TEST(Steering, AckermannAnglesPointAtOneTurnCentre) {
  const float angles[] = {0.05f, 0.3f, 0.8f, -0.2f};
  for (float a : angles) {
    CarState car = steering_car();
    car.steer = car.steer_target = a;
    steering_step(&car, 0.01f);
    const float wheelbase = 26.6f, half = 7.6f;
    const float t = wheelbase / std::tan(a);  // turn centre on the rear axle's line, right of the middle
    // Each front wheel's axis passes through the turn centre.
    EXPECT_NEAR(std::tan(car.steer_wheel[0]) * (t + half), wheelbase, 1e-3f) << a;
    EXPECT_NEAR(std::tan(car.steer_wheel[1]) * (t - half), wheelbase, 1e-3f) << a;
    // The inner wheel turns further: the right one in a right turn.
    if (a > 0) {
      EXPECT_GT(car.steer_wheel[1], car.steer_wheel[0]) << a;
    } else {
      EXPECT_LT(car.steer_wheel[0], car.steer_wheel[1]) << a;
    }
  }
  // Straight ahead (within 0.0001 rad) both wheels take the steering angle itself.
  CarState car = steering_car();
  car.steer = car.steer_target = 0.00005f;
  steering_step(&car, 0.01f);
  EXPECT_EQ(car.steer_wheel[0], 0.00005f);
  EXPECT_EQ(car.steer_wheel[1], 0.00005f);
}

}  // namespace
