// Whole physics steps against the world: a car dropped onto the ground, a car
// driven into a building and a car driven off the edge of the world, at small
// and large frame times. Nothing may become non-finite, and the body must stay
// out of the building.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vehicle/car_fixture.h"
#include "vehicle/crash_sound.h"
#include "vehicle/ground_world.h"
#include "vehicle/world_collision.h"

namespace {

int Crashes = 0;
void count_crash(const CrashSoundRequest&) { Crashes++; }

bool finite_all(const float* v, int n) {
  for (int k = 0; k < n; k++) {
    if (!std::isfinite(v[k])) return false;
  }
  return true;
}

// Every value the step integrates, finite.
::testing::AssertionResult car_finite(const CarState& c) {
  if (!finite_all(c.pos, 3) || !finite_all(c.vel, 3) || !finite_all(c.ang_vel, 3) || !finite_all(c.orient, 9))
    return ::testing::AssertionFailure() << "body state";
  if (!finite_all(c.wheel_spin, 4) || !finite_all(c.susp_len, 4) || !finite_all(c.wheel_load, 4) ||
      !finite_all(&c.ground_frame[0][0], 36) || !std::isfinite(c.rpm) || !std::isfinite(c.speed))
    return ::testing::AssertionFailure() << "wheel state";
  return ::testing::AssertionSuccess();
}

// Flat ground over the one cell (-512 ... 512 in x and z; beyond it the world
// ends), and, with a building, a closed box of 20 m x 10 m x 6 m standing on it
// from z = 200 to 300 made of world triangles: four walls facing out, a roof.
GroundWorld ground_with_building(bool building) {
  GroundWorld g;
  g.add(0, GroundWorld::floor(-512, -512, 512, 512, 0));
  if (building) {
    const float x0 = -100, x1 = 100, z0 = 200, z1 = 300, h = 60;
    std::vector<GroundTri> box;
    auto face = [&](V3 a, V3 b, V3 c, V3 d) {
      for (const GroundTri& t : GroundWorld::rect(a, b, c, d)) box.push_back(t);
    };
    face({x0, 0, z0}, {x0, h, z0}, {x1, h, z0}, {x1, 0, z0});  // front wall, facing -z
    face({x1, 0, z1}, {x1, h, z1}, {x0, h, z1}, {x0, 0, z1});  // back wall, facing +z
    face({x0, 0, z1}, {x0, h, z1}, {x0, h, z0}, {x0, 0, z0});  // left wall, facing -x
    face({x1, 0, z0}, {x1, h, z0}, {x1, h, z1}, {x1, 0, z1});  // right wall, facing +x
    face({x0, h, z0}, {x0, h, z1}, {x1, h, z1}, {x1, h, z0});  // roof, facing up
    g.add(0, box);
  }
  return g;
}

struct WorldCar {
  ScenarioWorkdir w;
  CarSpec spec = sample_car_spec();
  CarState car{};
  bool ok = false;
  explicit WorldCar(bool building) {
    ok = ground_with_building(building).load(w) && spec.Masse > 0.0f;
    make_car(&car, &spec);
    Crashes = 0;
    set_crash_sound_watcher(count_crash);
  }
  ~WorldCar() { set_crash_sound_watcher(nullptr); }
  // Sets the car moving forward at speed (m/s) with its wheels rolling.
  void roll(float speed) {
    for (int k = 0; k < 3; k++) car.vel[k] = speed * car.orient[3 * k + 2];
    for (float& s : car.wheel_spin) s = speed / (0.1f * car.wheel_radius);
  }
};

// Frame times, and whether the model is expected to behave physically at
// them: at 0.2 s (5 frames per second) the suspension and the hull contacts
// bounce the body about, and only finiteness and bounded speeds are asked.
struct FrameTime {
  float dt;
  bool physical;
};
const FrameTime FrameTimes[] = {{0.01f, true}, {0.05f, true}, {0.2f, false}};

}  // namespace

// Dropped from 5 m onto flat ground, the car lands, bounces and comes to rest
// on its four wheels.
TEST(CarAgainstTheWorld, DroppedFrom5Metres) {
  for (const auto [dt, physical] : FrameTimes) {
    WorldCar t(false);
    ASSERT_TRUE(t.ok);
    place_at_rest(&t.car, 0, 0);
    const float rest_y = t.car.pos[1];
    t.car.pos[1] += 50;
    const int steps = int(std::lround(10.0f / dt));
    for (int s = 0; s < steps; s++) {
      step_car(&t.car, dt);
      ASSERT_TRUE(car_finite(t.car)) << "dt " << dt << " step " << s;
      ASSERT_GT(t.car.pos[1], rest_y - 10) << "dt " << dt << " step " << s << ": fell through the ground";
      ASSERT_LT(t.car.speed, 150.0f) << "dt " << dt << " step " << s;
    }
    if (!physical) continue;
    EXPECT_LT(t.car.speed, 0.1f) << dt;
    EXPECT_NEAR(t.car.pos[1], rest_y, 1.5f) << dt;
    EXPECT_GT(t.car.orient[4], 0.99f) << dt;  // upright
    for (int i = 0; i < 4; i++) EXPECT_TRUE(t.car.flags & (CarWheelContact0 << i)) << "dt " << dt << " wheel " << i;
  }
}

// Driven at 30 m/s with full throttle head-on into a building: the body stops
// at the wall, never passes it, and a crash sound is requested.
TEST(CarAgainstTheWorld, DrivenIntoABuildingAt30MetresPerSecond) {
  for (const auto [dt, physical] : FrameTimes) {
    WorldCar t(true);
    ASSERT_TRUE(t.ok);
    place_at_rest(&t.car, 0, -200);
    t.roll(30);
    t.car.throttle = 1;
    const int steps = int(std::lround(4.0f / dt));
    float closest = 1e9f;
    for (int s = 0; s < steps; s++) {
      step_car(&t.car, dt);
      ASSERT_TRUE(car_finite(t.car)) << "dt " << dt << " step " << s;
      // The front of the body box is 22.75 units ahead of the origin.
      ASSERT_LT(t.car.pos[2] + 22.75f, 200.0f + 5.0f) << "dt " << dt << " step " << s << ": inside the building";
      ASSERT_LT(t.car.speed, 150.0f) << "dt " << dt << " step " << s;
      closest = std::min(closest, 200.0f - (t.car.pos[2] + 22.75f));
    }
    if (!physical) continue;
    EXPECT_LT(closest, 3.0f) << dt;  // it did reach the wall
    EXPECT_GE(Crashes, 1) << dt;
  }
}

// Driven off the edge of the world at 20 m/s: beyond it there are no
// triangles, so the car falls freely, and stays finite.
TEST(CarAgainstTheWorld, DrivenOffTheEdgeOfTheWorld) {
  for (const auto [dt, physical] : FrameTimes) {
    WorldCar t(false);
    ASSERT_TRUE(t.ok);
    place_at_rest(&t.car, 0, 300);
    t.roll(20);
    t.car.throttle = 0.5f;
    const int steps = int(std::lround(10.0f / dt));
    for (int s = 0; s < steps; s++) {
      step_car(&t.car, dt);
      ASSERT_TRUE(car_finite(t.car)) << "dt " << dt << " step " << s;
      ASSERT_LT(t.car.speed, 150.0f) << "dt " << dt << " step " << s;
    }
    if (!physical) continue;
    EXPECT_GT(t.car.pos[2], 512.0f) << dt;
    EXPECT_LT(t.car.pos[1], -1000.0f) << dt;  // fell
    EXPECT_EQ(t.car.flags & 0xF, 0u) << dt;
    EXPECT_EQ(CandidateCount, 0) << dt;
  }
}
