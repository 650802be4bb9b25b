// The steering torque from a car's state: a table of states (straight, a
// steady circle below and past the grip limit, at rest, reverse, the soft
// lock, the damper), each also mirrored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_state.h"
#include "vehicle/steering_torque.h"

namespace {

const float Mass = 1200.0f, FrontShare = 0.55f, Mu = 1.0f, G = 9.81f;
// Static load of one front wheel, N.
const float FrontWheelLoad = FrontShare * Mass * G / 2.0f;

// A car at speed (m/s, negative: reversing) with steer (rad), turning with
// lateral acceleration a (m/s^2, to the right when positive) carried by its
// front tyres within their friction circle (a beyond mu g slides).
CarState circling_car(float speed, float steer, float a) {
  CarState car;
  std::memset(&car, 0, sizeof car);
  car.speed = std::fabs(speed);
  car.steer = steer;
  const float cap = Mu * FrontWheelLoad;
  const float force = std::fmin(std::fabs(FrontShare * Mass * a / 2.0f), cap);
  for (int i = 0; i < 2; i++) {
    car.wheel_fwd_speed[i] = speed;
    car.wheel_load[i] = FrontWheelLoad;
    car.force_lat[i] = a < 0.0f ? -force : force;
    car.grip_use[i] = force / cap;
  }
  return car;
}

const SteeringFeel AsBuilt = {1.0f, 1.0f, 1.0f};

struct Case {
  const char* name;
  CarState car;
  float rate, hand_wheel;
  float total;  // expected N m, or NAN when only the relations below are checked
};

TEST(SteeringTorque, TableOfStatesAndTheirMirrors) {
  const Case cases[] = {
      {"straight at speed", circling_car(25.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f},
      // At rest the tyre model's forces are noise: only the spring, 2 N m at
      // full steering (0.8 rad).
      {"at rest, steered right, tyre noise", circling_car(0.0f, 0.4f, 30.0f), 0.0f, 0.5f, -1.0f},
      {"at rest, straight", circling_car(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f},
      // Damper: 0.25 N m per rad/s at speed, twice that at rest.
      {"damper at speed", circling_car(25.0f, 0.0f, 0.0f), 2.0f, 0.0f, -0.5f},
      {"damper at rest", circling_car(0.0f, 0.0f, 0.0f), 2.0f, 0.0f, -1.0f},
      // Soft lock: from 90 % of the travel to its end, up to 4 N m.
      {"soft lock not yet", circling_car(0.0f, 0.0f, 0.0f), 0.0f, 0.85f, 0.0f},
      {"soft lock half", circling_car(0.0f, 0.0f, 0.0f), 0.0f, 0.95f, -2.0f},
      {"soft lock at the end", circling_car(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, -4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SteeringTorque t = steering_torque(c.car, c.rate, c.hand_wheel, AsBuilt);
    EXPECT_NEAR(t.total, c.total, 1e-5f);
    EXPECT_FLOAT_EQ(t.total, t.tyres + t.spring + t.damper + t.soft_lock);
    // Mirrored: steering, forces, rate and wheel to the other side.
    CarState m = c.car;
    m.steer = -m.steer;
    for (float& f : m.force_lat) f = -f;
    const SteeringTorque tm = steering_torque(m, -c.rate, -c.hand_wheel, AsBuilt);
    EXPECT_FLOAT_EQ(tm.total, -t.total);
  }
}

// A steady right-hand circle at 25 m/s: the torque holds against the
// steering, grows with the lateral acceleration while the tyres grip, and is
// lighter once the front slides (the tyre's trail is gone). Left: mirrored.
TEST(SteeringTorque, SteadyCircleGrowsWithLateralAccelerationAndFallsPastTheGripLimit) {
  const float steer = 0.05f;
  const float accelerations[] = {1.0f, 3.0f, 5.0f};
  float previous = 0.0f;
  for (float a : accelerations) {
    SCOPED_TRACE(a);
    const SteeringTorque t = steering_torque(circling_car(25.0f, steer, a), 0.0f, 0.1f, AsBuilt);
    EXPECT_LT(t.tyres, 0.0f);          // against the right steering
    EXPECT_LT(t.total, previous);      // heavier with every step of acceleration
    previous = t.total;
    const SteeringTorque left = steering_torque(circling_car(25.0f, -steer, -a), 0.0f, -0.1f, AsBuilt);
    EXPECT_FLOAT_EQ(left.total, -t.total);
  }
  const SteeringTorque sliding = steering_torque(circling_car(25.0f, steer, 2.0f * Mu * G), 0.0f, 0.1f, AsBuilt);
  EXPECT_LT(sliding.total, 0.0f);
  EXPECT_GT(sliding.total, 0.7f * previous) << "the wheel goes light past the grip limit";
  // Full scale is a hard curve: the torque of 5 m/s^2 stays below it.
  EXPECT_LT(std::fabs(previous), FullScaleTorque);
}

// Reversing with the wheels turned right: the tyre's trail lies ahead of its
// contact centre, so the wheel centres less than forward at the same force,
// and at the grip limit the caster pulls it further into the turn.
TEST(SteeringTorque, ReversingCentresLessAndPullsIntoTheTurnWhenSliding) {
  const float steer = 0.2f;
  // Reversing with the wheels right, the front tyres are pushed to the left.
  const SteeringTorque forward = steering_torque(circling_car(5.0f, steer, 2.0f), 0.0f, 0.3f, {0, 0, 0});
  const SteeringTorque back = steering_torque(circling_car(-5.0f, steer, -2.0f), 0.0f, 0.3f, {0, 0, 0});
  EXPECT_LT(back.total, 0.0f);
  EXPECT_LT(forward.total, back.total);
  const SteeringTorque back_sliding = steering_torque(circling_car(-5.0f, steer, -2.0f * G), 0.0f, 0.3f, {0, 0, 0});
  EXPECT_GT(back_sliding.total, 0.0f);
}

// The feel's shares scale their parts; the tyres' part has no share.
TEST(SteeringTorque, SharesScaleSpringDamperAndSoftLock) {
  const CarState car = circling_car(0.0f, 0.4f, 0.0f);
  const SteeringTorque none = steering_torque(car, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(none.total, 0.0f);
  const SteeringTorque half = steering_torque(car, 1.0f, 1.0f, {0.5f, 0.5f, 0.5f});
  const SteeringTorque full = steering_torque(car, 1.0f, 1.0f, AsBuilt);
  EXPECT_FLOAT_EQ(half.spring * 2.0f, full.spring);
  EXPECT_FLOAT_EQ(half.damper * 2.0f, full.damper);
  EXPECT_FLOAT_EQ(half.soft_lock * 2.0f, full.soft_lock);
}

// The damper reads a rate: the same steering motion gives the same rate in
// frames of 10 and 50 ms.
TEST(SteeringTorque, RateIsTheSameForShortAndLongFrames) {
  EXPECT_FLOAT_EQ(steering_rate(0.10f, 0.14f, 0.01f), 4.0f);
  EXPECT_FLOAT_EQ(steering_rate(0.10f, 0.30f, 0.05f), 4.0f);
  EXPECT_EQ(steering_rate(0.10f, 0.30f, 0.0f), 0.0f);
}

}  // namespace
