// The brake torques: the wheels share the brake force by their grip-weighted
// axle loads, and no brake means no torque.
#include <gtest/gtest.h>

#include "cars/car_setup.h"
#include "vehicle/brakes.h"
#include "vehicle/car_fixture.h"
#include "vehicle/wheel_step.h"

namespace {

struct Brakes : ::testing::Test {
  CarSpec spec = sample_car_spec();  // kzl
  CarState car{};
  WheelStep w{};
  void SetUp() override {
    // sample_car_spec zeroes the whole spec when reading the file fails, so a zero mass stops the
    // test before it builds a car from an empty spec.
    ASSERT_GT(spec.Masse, 0.0f);
    make_car(&car, &spec);
  }
};

TEST_F(Brakes, BrakesShareByGripWeightedAxleLoads) {
  car.brake = 1.0f;
  for (int i = 0; i < 4; i++) {
    w.mu[i] = 1.1f;
    car.wheel_load[i] = i < 2 ? 4000.0f : 2000.0f;
  }
  brake_torques(&car, &w);
  const float q = car.mass * car.grip * 9.81f * 1.05f * car.wheel_radius * 0.05f;
  const float base = car.mass * car.grip * 0.981f;
  // Each axle's weight is the same grip base plus mu times that axle's summed loads: the front
  // gets 1.1 × (4000 + 4000) = 8800 on top of the base, and the rear 4400.
  const float front = base + 1.1f * 8000.0f, rear = base + 1.1f * 4000.0f;
  EXPECT_NEAR(w.brake_torque[0], q * front / (front + rear), 1e-2f);
  EXPECT_EQ(w.brake_torque[1], w.brake_torque[0]);
  EXPECT_NEAR(w.brake_torque[2], q * rear / (front + rear), 1e-2f);
  // One front and one rear wheel together give q, so the split shares q without adding or losing
  // torque.
  EXPECT_NEAR(w.brake_torque[0] + w.brake_torque[2], q, 1e-2f);
  car.brake = 0.0f;
  brake_torques(&car, &w);
  for (float b : w.brake_torque) EXPECT_EQ(b, 0.0f);
}

}  // namespace
