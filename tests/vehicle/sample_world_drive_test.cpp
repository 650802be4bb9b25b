// Drives on the sample world: a golden hash of the full state after a fixed
// input sequence, and ten simulated minutes of random inputs and random frame
// times that must keep every value finite and the speed bounded.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>

#include "common/det_math.h"
#include "track/track.h"
#include "vehicle/car_fixture.h"
#include "vehicle/car_state_values.h"
#include "cars/car_loading.h"

namespace {

// The state after the golden drive. It changes only on purpose: when a change
// of the physics (or of the sample world or car) alters it, say why in the
// commit that updates it.
const uint64_t GoldenHash = 0xcc85b351cdc8a4e0ull;

// The fixed inputs of step s (10 ms each): away at full throttle, a weave,
// braking, and a long bend. The weave's sine is the simulation's own, so that
// the hash is the same on every machine.
void golden_inputs(CarState* car, int s) {
  const float t = float(s) * 0.01f;
  car->throttle = t < 3.0f ? 1.0f : (t < 6.0f ? 0.5f : (t < 7.5f ? 0.0f : 0.7f));
  car->brake = t >= 6.0f && t < 7.5f ? 0.6f : 0.0f;
  car->steer_target = t < 3.0f ? 0.0f : (t < 6.0f ? 0.15f * det_sinf(2.0f * t) : (t < 7.5f ? 0.0f : -0.08f));
}

TEST(SampleWorldDrive, GoldenHashAfterAThousandSteps) {
  SampleWorldCar world;
  ASSERT_TRUE(world.loaded);
  CarState& car = Cars[0];
  float start[3] = {car.pos[0], car.pos[1], car.pos[2]};
  for (int s = 0; s < 1000; s++) {
    golden_inputs(&car, s);
    step_car(&car, 0.01f);
  }
  ASSERT_EQ(first_non_finite(car), "");
  // The drive went somewhere on the road: moving, on the ground, not through it.
  EXPECT_GT(distance3(car.pos, start), 500.0f);
  EXPECT_GT(car.speed, 5.0f);
  EXPECT_EQ(car.flags & 0xF, 0xFu);
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, physics_state_hash(car));
  EXPECT_EQ(physics_state_hash(car), GoldenHash) << "state hash now " << text;
}

TEST(SampleWorldDrive, TenMinutesOfRandomInputsAndFrameTimes) {
  SampleWorldCar world;
  ASSERT_TRUE(world.loaded);
  CarState& car = Cars[0];
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Every 30 s the car is set back on the road at a random track point, as
  // the session's respawn would, so the drive stays on the world.
  auto respawn = [&]() {
    const int32_t k = int32_t(unit(rng) * float(TrackPointCount - 1));
    const TrackPoint& p = TrackPoints[k];
    const float* up = &p.frame[0];
    place_car(&car, p.pos[0] + car.wheel_radius * up[1], p.pos[1] + car.wheel_radius * up[4],
              p.pos[2] + car.wheel_radius * up[7], p.frame, k);
  };
  float t = 0.0f, next_input = 0.0f, next_respawn = 30.0f;
  int steps = 0;
  float top = 0.0f;
  while (t < 600.0f) {
    const float dt = 0.2f * (1.0f - unit(rng));  // (0, 0.2]
    if (t >= next_input) {
      next_input = t + 0.2f + 2.0f * unit(rng);
      car.throttle = unit(rng) < 0.8f ? 0.3f + 0.7f * unit(rng) : 0.0f;
      car.brake = unit(rng) < 0.15f ? unit(rng) : 0.0f;
      car.steer_target = 1.6f * unit(rng) - 0.8f;
      if (unit(rng) < 0.05f) {
        // A manual gear change as the driver controls make it.
        car.gear = int16_t(int(unit(rng) * 7.0f) - 1);
        car.shift_timer = 0.5f;
        car.clutch = 0.0f;
      }
      car.speed_limit = unit(rng) < 0.1f ? 10.0f + 30.0f * unit(rng) : 0.0f;
      if (unit(rng) < 0.2f) car.flags |= CarAutopilot;
      else car.flags &= ~CarAutopilot;
    }
    step_car(&car, dt);
    t += dt;
    steps++;
    const std::string bad = first_non_finite(car);
    ASSERT_EQ(bad, "") << "after " << steps << " steps, t = " << t << " s, dt = " << dt;
    ASSERT_LT(car.speed, 150.0f) << "after " << steps << " steps, t = " << t << " s";
    if (car.speed > top) top = car.speed;
    if (t >= next_respawn) {
      respawn();
      next_respawn = t + 30.0f;
    }
  }
  EXPECT_GT(steps, 5000);
  EXPECT_GT(top, 10.0f) << "the random drive should have moved";
}

}  // namespace
