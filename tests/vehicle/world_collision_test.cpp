// The hull points of the body against the world: push-out, velocity changes
// shared among the touching points, and the crash sound on first touch only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "vehicle/car_state.h"
#include "vehicle/crash_sound.h"
#include "vehicle/ground_world.h"
#include "vehicle/world_collision.h"

namespace {

std::vector<CrashSoundRequest> Heard;
void hear(const CrashSoundRequest& r) { Heard.push_back(r); }

// Records the crash sounds requested while it lives.
struct CrashSoundLog {
  CrashSoundLog() {
    Heard.clear();
    set_crash_sound_watcher(hear);
  }
  ~CrashSoundLog() { set_crash_sound_watcher(nullptr); }
};

// The default body box (-8.75, 0, -22.875) ... (8.75, 10.25, 22.75) and its
// six hull points; identity orientation; at rest at pos, started at start.
CarState hull_car(const float pos[3], const float start[3]) {
  CarState car{};
  car.orient[0] = car.orient[4] = car.orient[8] = 1.0f;
  std::memcpy(car.prev_orient, car.orient, sizeof car.orient);
  std::memcpy(car.pos, pos, sizeof car.pos);
  std::memcpy(car.prev_pos, start, sizeof car.prev_pos);
  car.mass = 1200;
  car.inertia = 1500;
  car.cog[1] = 3;
  const float lo[3] = {-8.75f, 0, -22.875f}, hi[3] = {8.75f, 10.25f, 22.75f};
  const float points[6][3] = {{lo[0], 0, hi[2]},         {hi[0], 0, hi[2]},         {lo[0], 0, lo[2]},
                              {hi[0], 0, lo[2]},         {lo[0], hi[1], hi[2] - 4}, {hi[0], hi[1], hi[2] - 4}};
  std::memcpy(car.hull_point, points, sizeof points);
  car.radius = 26;
  return car;
}

void step_hull(CarState* car, float dt) {
  gather_candidates(car->pos, car->radius);
  collide_hull_with_world(car, dt);
}

// A wall in the plane x = 20 facing -x, over z from z0 to z1 and y up to top.
GroundWorld wall(float z0, float z1, float top) {
  GroundWorld g;
  g.add(0, GroundWorld::rect({20, -50, z0}, {20, -50, z1}, {20, top, z1}, {20, top, z0}));
  return g;
}

}  // namespace

// The four floor points 2 units under a flat floor: the body is lifted by 2,
// and sinking at 5 m/s the floor points take 70 % of that away.
TEST(HullCollision, FloorPushOutAndVelocityChange) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.add(0, GroundWorld::floor(-300, -300, 300, 300, 0));
  ASSERT_TRUE(g.load(w));
  CrashSoundLog sounds;
  const float pos[3] = {0, -2.1f, 0}, start[3] = {0, 1, 0};
  CarState car = hull_car(pos, start);
  car.vel[1] = -5;
  step_hull(&car, 0.01f);
  EXPECT_NEAR(car.pos[1], -0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(car.pos[0], 0.0f);
  EXPECT_FLOAT_EQ(car.pos[2], 0.0f);
  const uint8_t touched[6] = {1, 1, 1, 1, 0, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(car.hull_contact[i], touched[i]) << i;
  // 3.5 m/s shared by four points, applied at levers nearly square to it:
  // about 80 % reaches the body's velocity, the rest would turn it, and by
  // symmetry the turns cancel.
  EXPECT_NEAR(car.vel[1], -5.0f + 0.8f * 3.5f, 1e-3f);
  EXPECT_NEAR(car.vel[0], 0.0f, 1e-5f);
  // The box is not quite symmetric front to back (22.75 and 22.875).
  EXPECT_NEAR(car.vel[2], 0.0f, 1e-4f);
  for (float s : car.ang_vel) EXPECT_NEAR(s, 0.0f, 1e-3f);
  EXPECT_TRUE(Heard.empty());  // 3.5 m/s is no crash
}

// A point that touches while moving away from the surface counts toward the
// push-out and toward the number of touching points, which shares out the
// other points' velocity changes, but its own velocity is not changed.
TEST(HullCollision, PointMovingAwayCountsButKeepsItsVelocity) {
  struct Run {
    float vel[3];
    float ang_vel[3];
  };
  auto run = [](float z0, float z1, const float vel[3], const float ang_vel[3], int* touching) {
    ScenarioWorkdir w;
    EXPECT_TRUE(wall(z0, z1, 5).load(w));
    const float pos[3] = {12, 0, 0}, start[3] = {0, 0, 0};
    CarState car = hull_car(pos, start);
    std::memcpy(car.vel, vel, sizeof car.vel);
    std::memcpy(car.ang_vel, ang_vel, sizeof car.ang_vel);
    step_hull(&car, 0.01f);
    *touching = 0;
    for (uint8_t c : car.hull_contact) *touching += c;
    EXPECT_NEAR(car.pos[0], 11.25f, 1e-4f);  // pushed back out by the 0.75 units behind the wall
    return Run{{car.vel[0], car.vel[1], car.vel[2]}, {car.ang_vel[0], car.ang_vel[1], car.ang_vel[2]}};
  };

  // The whole body moving away: nothing but the push-out changes.
  const float away[3] = {-5, 0, 0}, still[3] = {0, 0, 0};
  int touching = 0;
  Run r = run(-100, 100, away, still, &touching);
  EXPECT_EQ(touching, 2);  // the two right-hand floor points; the roof passes over the wall
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(r.vel[k], away[k]);
    EXPECT_EQ(r.ang_vel[k], 0.0f);
  }

  // Turning about the up axis: the front right corner swings into the wall,
  // the rear right corner away from it. With the rear corner touching too the
  // front corner's change is shared by two points: half the change.
  const float spin[3] = {0, 10, 0};
  int both = 0, front_only = 0;
  Run shared = run(-100, 100, still, spin, &both);
  Run alone = run(0, 100, still, spin, &front_only);
  ASSERT_EQ(both, 2);
  ASSERT_EQ(front_only, 1);
  ASSERT_LT(alone.vel[0], -1.0f);  // pushed away from the wall (toward -x)
  for (int k = 0; k < 3; k++) EXPECT_NEAR(shared.vel[k], 0.5f * alone.vel[k], 1e-5f) << k;
}

// A hull point scraping along a wall makes its sound only in the step in
// which it first touches; after a step without contact it sounds again.
TEST(HullCollision, CrashSoundOnlyOnFirstTouch) {
  ScenarioWorkdir w;
  ASSERT_TRUE(wall(-100, 100, 50).load(w));
  CrashSoundLog sounds;
  const float start[3] = {0, 0, 0};
  CarState car = hull_car(start, start);
  struct Step {
    float x;        // position of the body: 12 puts the right-hand side 0.75 behind the wall
    size_t sounds;  // crash sounds requested in this step
  };
  // Moving into the wall at 20 m/s: the two right floor points lose 70 % of
  // it (14 m/s: the lighter sound), the right roof point all of it (20 m/s:
  // the heavier sound).
  const Step steps[] = {{12, 3}, {12, 0}, {12, 0}, {0, 0}, {12, 3}};
  int n = 0;
  for (const Step& s : steps) {
    Heard.clear();
    const float pos[3] = {s.x, 0, 0};
    std::memcpy(car.pos, pos, sizeof pos);
    std::memcpy(car.prev_pos, start, sizeof start);
    std::memset(car.orient, 0, sizeof car.orient);
    car.orient[0] = car.orient[4] = car.orient[8] = 1.0f;
    const float into[3] = {20, 0, 0};
    std::memcpy(car.vel, into, sizeof into);
    std::memset(car.ang_vel, 0, sizeof car.ang_vel);
    step_hull(&car, 0.01f);
    EXPECT_EQ(Heard.size(), s.sounds) << "step " << n;
    if (Heard.size() == 3) {
      EXPECT_EQ(Heard[0].crash_sound, 0);
      EXPECT_EQ(Heard[1].crash_sound, 0);
      EXPECT_EQ(Heard[2].crash_sound, 1);
      // At the hit point, in metres.
      EXPECT_NEAR(Heard[0].position[0], 2.0f, 1e-5f);
      EXPECT_NEAR(Heard[2].volume, 1.0f, 1e-6f);
    }
    n++;
  }
}

TEST(CrashSound, ChoiceVolumeAndPlace) {
  struct Case {
    float dv;
    int32_t sound;
    float volume;
  };
  const Case cases[] = {{4.5f, 0, 0.1f}, {10.0f, 0, 0.65f}, {13.5f, 0, 1.0f}, {15.99f, 0, 1.0f}, {16.0f, 1, 1.0f}, {40.0f, 1, 1.0f}};
  const float hit[3] = {120, -30, 5};
  for (const Case& c : cases) {
    CrashSoundRequest r = crash_sound_for_hull_hit(hit, c.dv);
    EXPECT_EQ(r.crash_sound, c.sound) << c.dv;
    EXPECT_NEAR(r.volume, c.volume, 1e-6f) << c.dv;
    EXPECT_FLOAT_EQ(r.ref_distance, 40.0f);
    EXPECT_FLOAT_EQ(r.position[0], 12.0f);
    EXPECT_FLOAT_EQ(r.position[1], -3.0f);
    EXPECT_FLOAT_EQ(r.position[2], 0.5f);
  }
}
