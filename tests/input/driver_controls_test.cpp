// The driver controls: counter-steer and shaped input for the keyboard and
// the wheel, pedals, gear changes on release and the start hold.
#include "input/controllers.h"
#include "input/driver_controls.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A car standing upright, facing world +z (right = +x, up = +y), wheelbase
// 25 world units (2.5 m), grip 1.
CarState upright_car() {
  // Zeroing first leaves every other field at 0; gear 1 of 5 leaves room to shift both ways.
  CarState car;
  memset(&car, 0, sizeof car);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  memcpy(car.orient, identity, sizeof identity);
  car.mount_front[2] = 12.0f;
  car.mount_rear[2] = -13.0f;
  car.grip = 1.0f;
  car.gear = 1;
  car.gear_count = 5;
  return car;
}

// Sets the body velocity and its horizontal speed, gives both contact_vel entries that velocity
// plus an upward 3, and sets the yaw rate about y.
void set_motion(CarState* car, float vx, float vz, float yaw_rate) {
  car->vel[0] = vx;
  car->vel[2] = vz;
  car->speed = std::sqrt(vx * vx + vz * vz);
  for (int w = 0; w < 2; w++) {
    car->contact_vel[w][0] = vx;
    car->contact_vel[w][1] = 3.0f;  // bounce: removed with the up component
    car->contact_vel[w][2] = vz;
  }
  car->ang_vel[1] = yaw_rate;
}

// Replaces the whole global Controller state, so no value carries over from the previous case.
void set_controls(int mode, float steer, float accel, float brake, uint32_t held, uint32_t changed) {
  memset(&Controller, 0, sizeof Controller);
  Controller.InputMode = mode;
  Controller.SteerAxis = steer;
  Controller.AccelAxis = accel;
  Controller.BrakeAxis = brake;
  Controller.KeyFlags = held;
  Controller.KeyFlagsChanged = changed;
}

// Runs one update with the given ratio and progression and returns the steering angle it chose.
float drive(CarState* car, float ratio = 1.0f, float progression = 1.0f) {
  apply_driver_controls(car, ratio, progression);
  return car->steer_target;
}

// Keyboard steering limit at speed v (m/s), grip 1, wheelbase 2.5 m.
float speed_limit_angle(float v) {
  // Turning radius v^2 / g, kept at least 0.01; at 30 m/s r is about 91.7 and the limit about
  // 0.354, and standing still gives 2 atan(250) + 0.3, capped to 0.8.
  float r = std::fmax(v * v / 9.81f, 0.01f);
  return std::fmin(2.0f * std::atan(2.5f / r) + 0.3f, 0.8f);
}

TEST(DriverControls, CounterSteerAndYawTermsShapeTheKeyboardSteering) {
  // The 45-degree slide, about 0.785, exceeds the speed limit at sqrt(200) m/s, about 0.544, which
  // is why steering into the slide follows it.
  const float slide = std::atan2(10.0f, 10.0f);  // front axle moving 45 degrees to the right
  // yaw term at vf = 10 m/s, yaw rate 0.5 rad/s: 0.1 x 25 x -0.5 / 10
  const float yaw = -0.125f;
  const struct {
    const char* name;
    float vx, vz, yaw_rate, steer, expected;
  } cases[] = {
      {"straight at 30 m/s, full right: the speed limit", 0, 30, 0, 1, speed_limit_angle(30)},
      {"straight at 30 m/s, full left", 0, 30, 0, -1, -speed_limit_angle(30)},
      {"standing, full right: 0.8 at most", 0, 0, 0, 1, 0.8f},
      {"reversing: limit 0.8", 0, -5, 0, 1, 0.8f},
      {"sliding right, steering right: the slide angle lifts the limit", 10, 10, 0, 1, slide},
      {"sliding right, steering left: the speed limit", 10, 10, 0, -1, -speed_limit_angle(std::sqrt(200.0f))},
      {"no input while yawing: half the yaw term", 0, 10, 0.5f, 0, 0.5f * yaw},
      {"sliding backwards: no counter-steer terms", 0, -10, 0.5f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CarState car = upright_car();
    set_motion(&car, c.vx, c.vz, c.yaw_rate);
    set_controls(INPUT_MODE_KEYBOARD, c.steer, 0, 0, 0, 0);
    EXPECT_NEAR(drive(&car), c.expected, 1e-5f);
  }
}

TEST(DriverControls, CounterSteerWeightGrowsWithTheSlidingSpeedOfTheFrontAxle) {
  // Front axle at 4.1650 m/s, 45 degrees to the right: weight 0.5; at 0.05 m/s: none.
  CarState car = upright_car();
  float v = 4.1650f / std::sqrt(2.0f);
  set_motion(&car, v, v, 0);
  car.speed = 30.0f;  // the body's speed sets the keyboard limit low
  set_controls(INPUT_MODE_KEYBOARD, 1, 0, 0, 0, 0);
  // k works out to 0.5, the counter-steer weight at this sliding speed; half of pi / 4, about
  // 0.393, beats the limit of about 0.354 at 30 m/s.
  float k = 4.1650f * 0.12004802f;
  float expected = std::fmax(speed_limit_angle(30), k * float(M_PI / 4));
  EXPECT_NEAR(drive(&car), expected, 1e-5f);
  EXPECT_GT(expected, speed_limit_angle(30));

  // At 0.05 m/s the weight is zero and the speed limit alone remains.
  set_motion(&car, 0.05f, 0.0f, 0);
  car.speed = 30.0f;
  EXPECT_NEAR(drive(&car), speed_limit_angle(30), 1e-5f);
}

// The expected values follow 0.3 s + 0.6 s^2 with the axis's sign; full input gives 0.9, which is
// capped to 0.8 standing and halved to 0.45 at 30 m/s.
TEST(DriverControls, WheelInputIsShapedAndSoftenedBySpeed) {
  const struct {
    float axis, ratio, progression, speed, expected;
  } cases[] = {
      {1.0f, 1, 1, 0, 0.8f},                                  // 0.9 clamped
      {1.0f, 1, 1, 30, 0.45f},                                // halved at |vel| 30 m/s
      {-1.0f, 1, 1, 30, -0.45f},
      {0.5f, 1, 2, 0, 0.3f * 0.25f + 0.6f * 0.25f * 0.25f},   // progression 2: s = 0.25
      {-0.5f, 1, 2, 0, -(0.3f * 0.25f + 0.6f * 0.25f * 0.25f)},
      {0.5f, 0.5f, 1, 0, 0.3f * 0.25f + 0.6f * 0.25f * 0.25f},  // ratio 0.5: s = 0.25
      {0.0f, 2, 0.5f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis << " ratio " << c.ratio << " progression " << c.progression);
    CarState car = upright_car();
    set_motion(&car, 0, c.speed, 0);
    set_controls(INPUT_MODE_CONTROLLER, c.axis, 0, 0, 0, 0);
    EXPECT_NEAR(drive(&car, c.ratio, c.progression), c.expected, 1e-6f);
  }
}

TEST(DriverControls, PedalsAreSquaredAndTheStartHoldBrakes) {
  CarState car = upright_car();
  set_controls(INPUT_MODE_CONTROLLER, 0, 0.5f, 0.25f, 0, 0);
  drive(&car);
  // Pedal inputs are squared: 0.5 gives 0.25 and 0.25 gives 0.0625.
  EXPECT_EQ(car.throttle, 0.25f);
  EXPECT_EQ(car.brake, 0.0625f);

  set_controls(INPUT_MODE_CONTROLLER, 0, 1.5f, -1.0f, 0, 0);  // clamped to 0 ... 1
  drive(&car);
  EXPECT_EQ(car.throttle, 1.0f);
  EXPECT_EQ(car.brake, 0.0f);

  car.flags = CarStartHold | CarAutopilot;
  set_controls(INPUT_MODE_CONTROLLER, 0, 1.0f, 0.0f, 0, 0);
  drive(&car);
  // The start hold forces full brake while the throttle keeps the squared input.
  EXPECT_EQ(car.brake, 1.0f);
  EXPECT_EQ(car.throttle, 1.0f);
  EXPECT_EQ(car.flags, CarStartHold);  // the driver drives: the autopilot bit is cleared
}

// A shift fires on release, when the bit is in the changed flags but no longer held; pressing or
// holding does nothing.
TEST(DriverControls, GearsChangeOnReleaseWithinTheirRangeAndNotInTheStartHold) {
  const struct {
    const char* name;
    int16_t gear;
    uint32_t held, changed, flags;
    int16_t expected;
    bool shifted;
  } cases[] = {
      {"shift released: up", 2, 0, KEY_FLAG_SHIFT, 0, 3, true},
      {"shift pressed: nothing yet", 2, KEY_FLAG_SHIFT, KEY_FLAG_SHIFT, 0, 2, false},
      {"shift held: nothing", 2, KEY_FLAG_SHIFT, 0, 0, 2, false},
      {"top gear: no higher", 5, 0, KEY_FLAG_SHIFT, 0, 5, false},
      {"ctrl released: down", 1, 0, KEY_FLAG_CTRL, 0, 0, true},
      {"reverse: no lower", -1, 0, KEY_FLAG_CTRL, 0, -1, false},
      {"start hold: no shift", 2, 0, KEY_FLAG_SHIFT, CarStartHold, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CarState car = upright_car();
    car.gear = c.gear;
    car.flags = c.flags;
    car.clutch = 1.0f;
    set_controls(INPUT_MODE_KEYBOARD, 0, 0, 0, c.held, c.changed);
    drive(&car);
    EXPECT_EQ(car.gear, c.expected);
    // A gear change sets shift_timer to 0.5 and drops the clutch to 0; without one both keep their
    // set values.
    EXPECT_EQ(car.shift_timer, c.shifted ? 0.5f : 0.0f);
    EXPECT_EQ(car.clutch, c.shifted ? 0.0f : 1.0f);
  }
}

}  // namespace
