#include "vehicle/tyre_marks.h"

#include "common/random.h"
#include "common/vecmath.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const float Up[3] = {0, 1, 0};
const float Tilted[3] = {0, 0.97f, 0.2431f};  // about 14 degrees off Up

// One car whose wheels stand on a flat triangle of a surface that takes
// marks and throws no dust, with wheels of width 1.
struct TraceFixture : ::testing::Test {
  CarState car{};
  float prev[4][3] = {};
  float dust[4] = {};
  bool marks[4] = {};
  void SetUp() override {
    clear_effects();
    reset_random_for_tests();
    std::memset(&car, 0, sizeof car);
    car.scale = 1.0f;
    car.wheel_radius = 3.0f;
    for (int i = 0; i < 4; i++) {
      car.wheel_width[i] = 1.0f;
      car.contact[i].tri_normal = Up;
      car.contact[i].surface = 0;
      car.contact[i].colour = 0x808080;
      mat3_identity(car.wheel_frame[i]);
    }
    for (int i = 0; i < 4; i++) {
      dust[i] = 0.0f;
      marks[i] = true;
    }
  }
  // One step of wheel 0 to contact point p with skid s; the other wheels do not skid.
  void step(const float p[3], float s, float dt = 0.01f) {
    std::memcpy(prev, car.contact_point, sizeof prev);
    for (int k = 0; k < 3; k++) car.contact_point[0][k] = p[k];
    car.skid[0] = s;
    leave_wheel_traces(&car, prev, dust, marks, dt);
  }
  void step_z(float z, float s = 0.9f) {
    const float p[3] = {0, 0, z};
    step(p, s);
  }
  uint32_t alpha(int corner) const { return car.skid_mark[0].segment.corner[corner].colour >> 24; }
};

TEST_F(TraceFixture, IntensityAndOpacityFollowTheSkid) {
  struct Case {
    float s, m;
    uint32_t alpha;
  } cases[] = {{0.6f, 0.33333f, 84}, {0.9f, 0.7f, 178}, {1.0f, 0.7f, 178}};
  for (const Case& c : cases) {
    SetUp();
    EXPECT_NEAR(skid_mark_intensity(c.s), c.m, 1e-4) << c.s;
    step_z(0, c.s);
    EXPECT_EQ(car.skid_mark[0].state, 1);
    step_z(2, c.s);
    EXPECT_EQ(car.skid_mark[0].state, 2);
    EXPECT_EQ(alpha(0), 0u) << "the strip fades in over its first segment";
    EXPECT_EQ(alpha(1), 0u);
    step_z(4, c.s);
    EXPECT_EQ(alpha(2), c.alpha) << c.s;
    EXPECT_EQ(alpha(3), c.alpha) << c.s;
    EXPECT_EQ(car.skid_mark[0].segment.corner[3].colour & 0xFFFFFF, 0u) << "marks are black";
  }
}

TEST_F(TraceFixture, GeometryLiesBesideTheTrackLiftedAlongTheNormal) {
  step_z(0);
  step_z(2);
  step_z(4);
  const SkidSegment& g = car.skid_mark[0].segment;
  // Driving along +z on a floor with normal +y: n x u = +x, so A and D lie
  // 1.067 x width to the +x side, B and C to the -x side; all 0.1 units up.
  const float expect[4][3] = {{1.067f, 0.1f, 0}, {-1.067f, 0.1f, 0}, {-1.067f, 0.1f, 4}, {1.067f, 0.1f, 4}};
  for (int c = 0; c < 4; c++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(g.corner[c].pos[k], expect[c][k], 1e-5) << c << "," << k;
}

TEST_F(TraceFixture, SmokeOnlyFromASpinningWheelAboveIntensity065) {
  struct Case {
    float s;
    uint8_t wheel_state;
    int particles;
  } cases[] = {{0.78f, 1, 0}, {0.8f, 1, 1}, {0.9f, 0, 0}, {0.9f, 2, 0}, {0.9f, 1, 1}};
  for (const Case& c : cases) {
    SetUp();
    car.wheel_state[0] = c.wheel_state;
    step_z(0, c.s);
    EXPECT_EQ(ParticleCount, c.particles) << c.s << " state " << int(c.wheel_state);
  }
  // The lifetime takes the first draw, the size the second: 1425 % 1000 and 9782 % 1500.
  const Particle& p = Particles[0];
  EXPECT_FLOAT_EQ(p.lifetime, 425 * 0.006f + 2.0f);
  EXPECT_FLOAT_EQ(p.size, ((782 * 0.002f + 1.5f) * 1.0f * 0.5f + 0.8f) * 0.5f);
  EXPECT_EQ(p.colour, 0xD8D8D8u);
  EXPECT_EQ(p.velocity[0], 0.0f);
}

TEST_F(TraceFixture, AStandingSkiddingWheelChangesNothing) {
  // Standing where the mark started: the strip never opens.
  step_z(0);
  for (int i = 0; i < 50; i++) step_z(0.005f);
  EXPECT_EQ(car.skid_mark[0].state, 1);
  // Standing where a segment was just committed and the next one started.
  step_z(9);
  ASSERT_EQ(car.skid_mark[0].state, 2);
  step_z(18.5f);
  ASSERT_EQ(SkidRingCount, 1);
  SkidMark before = car.skid_mark[0];
  for (int i = 0; i < 50; i++) step_z(18.505f);
  EXPECT_EQ(SkidRingCount, 1);
  EXPECT_EQ(std::memcmp(&before, &car.skid_mark[0], sizeof before), 0);
}

TEST_F(TraceFixture, StraightDrivingCommitsASegmentOnceLongerThan08m) {
  step_z(0);
  for (int z = 1; z <= 8; z++) step_z(float(z));
  EXPECT_EQ(SkidRingCount, 0) << "8 units (0.8 m) is not longer than 0.8 m";
  step_z(8.5f);
  ASSERT_EQ(SkidRingCount, 1);
  const SkidSegment& done = SkidRing[0];
  EXPECT_NEAR(done.corner[0].pos[2], 0.0f, 1e-5);
  EXPECT_NEAR(done.corner[3].pos[2], 8.5f, 1e-5);
  // The next segment starts where this one ended, at once open and opaque.
  const SkidMark& m = car.skid_mark[0];
  EXPECT_EQ(m.state, 2);
  EXPECT_EQ(std::memcmp(&m.segment.corner[0], &done.corner[3], sizeof(SkidCorner)), 0);
  EXPECT_EQ(std::memcmp(&m.segment.corner[1], &done.corner[2], sizeof(SkidCorner)), 0);
  EXPECT_EQ(m.start[2], 8.5f);
  EXPECT_EQ(alpha(0), 178u);
}

TEST_F(TraceFixture, ATurnCloseTheSegmentOnlyPast01mAnd18Degrees) {
  struct Case {
    float degrees, length;
    int committed;
  } cases[] = {{20, 1.5f, 1}, {20, 0.9f, 0}, {15, 1.5f, 0}, {15, 7.9f, 0}};
  for (const Case& c : cases) {
    SetUp();
    step_z(0);
    step_z(0.5f);  // opens the segment heading along +z
    float a = c.degrees * 3.14159265f / 180.0f;
    const float p[3] = {c.length * std::sin(a), 0, c.length * std::cos(a)};
    step(p, 0.9f);
    EXPECT_EQ(SkidRingCount, c.committed) << c.degrees << " deg, " << c.length;
  }
}

TEST_F(TraceFixture, ATiltedTriangleClosesTheSegmentButTheSameNormalDoesNot) {
  static const float SameAsUp[3] = {0, 1, 0};
  struct Case {
    const float* normal;
    int committed;
  } cases[] = {{Tilted, 1}, {SameAsUp, 0}};
  for (const Case& c : cases) {
    SetUp();
    step_z(0);
    step_z(0.5f);
    car.contact[0].tri_normal = c.normal;
    step_z(2.0f);
    EXPECT_EQ(SkidRingCount, c.committed);
  }
  EXPECT_EQ(car.skid_mark[0].tri, Up) << "without a commit the segment keeps its first triangle";
}

TEST_F(TraceFixture, AMarkEndsWithAFadeOutWhenGripReturnsOrTheGroundGoes) {
  for (int how = 0; how < 3; how++) {
    SetUp();
    step_z(0);
    step_z(2);
    step_z(4);
    if (how == 0) step_z(5, 0.3f);
    if (how == 1) {
      car.contact[0].tri_normal = nullptr;
      step_z(5);
    }
    if (how == 2) {
      marks[0] = false;
      step_z(5);
    }
    ASSERT_EQ(SkidRingCount, 1) << how;
    EXPECT_EQ(SkidRing[0].corner[2].colour >> 24, 0u);
    EXPECT_EQ(SkidRing[0].corner[3].colour >> 24, 0u);
    EXPECT_NEAR(SkidRing[0].corner[3].pos[2], 4.0f, 1e-5) << "the end of the last step with a mark";
    EXPECT_EQ(car.skid_mark[0].state, 0);
  }
  // A mark that never opened a segment just stops.
  SetUp();
  step_z(0);
  step_z(0, 0.2f);
  EXPECT_EQ(SkidRingCount, 0);
  EXPECT_EQ(car.skid_mark[0].state, 0);
}

// Wheel 0 throws dust at speed n (m/s) sideways on a surface whose dust rate
// field is rate (hundredths).
struct DustFixture : TraceFixture {
  void throw_at(float n, int16_t rate) {
    dust[0] = float(rate) * 0.01f;
    marks[0] = false;
    // With no forward motion the throw is (l, 0.2 |l|, 0): |V| = |l| sqrt(1.04).
    car.wheel_lat_speed[0] = n / std::sqrt(1.04f);
  }
  int spawned_in(float seconds, float dt) {
    int steps = int(std::lround(seconds / dt));
    int before = ParticleCount;
    for (int i = 0; i < steps; i++) {
      const float p[3] = {0, 0, 0};
      step(p, 0.0f, dt);
    }
    return ParticleCount - before;
  }
};

TEST_F(DustFixture, FivePercentAtTenMetresPerSecondEmitsOneAndAHalfPerSecond) {
  throw_at(10.0f, 5);
  // The first particle leaves at once, then one every 1/1.5 s: 0, 0.667, ... 9.333.
  EXPECT_EQ(spawned_in(9.9f, 0.01f), 15);
  // At 20 m/s twice as many.
  SetUp();
  throw_at(20.0f, 5);
  EXPECT_EQ(spawned_in(9.9f, 0.01f), 30);
}

TEST_F(DustFixture, NoDustBelowOneMetrePerSecondOnRateZeroOrWithoutGroundAndTheClocksReset) {
  struct Case {
    float n;
    int16_t rate;
    bool ground;
  } cases[] = {{0.9f, 5, true}, {10, 0, true}, {10, -3, true}, {10, 5, false}};
  for (const Case& c : cases) {
    SetUp();
    throw_at(c.n, c.rate);
    car.dust_clock[0] = 0.5f;
    car.dust_next[0] = 0.7f;
    if (!c.ground) car.contact[0].tri_normal = nullptr;
    EXPECT_EQ(spawned_in(0.05f, 0.01f), 0);
    EXPECT_EQ(car.dust_clock[0], 0.0f);
    EXPECT_EQ(car.dust_next[0], 0.0f);
  }
}

TEST_F(DustFixture, NoDustInAStepOfZeroLength) {
  throw_at(10.0f, 5);
  EXPECT_EQ(spawned_in(0.0f, 0.01f), 0);
  const float p[3] = {0, 0, 0};
  step(p, 0.0f, 0.0f);
  EXPECT_EQ(ParticleCount, 0);
  EXPECT_EQ(car.dust_clock[0], 0.0f);
}

TEST_F(DustFixture, OneParticleTakesItsRandomValuesInTheSpecifiedOrder) {
  throw_at(10.0f, 5);
  car.contact_point[0][0] = 0;
  std::vector<int> r;
  reset_random_for_tests();
  for (int i = 0; i < 11; i++) r.push_back(draw_random());
  reset_random_for_tests();
  const float p[3] = {0, 0, 0};
  step(p, 0.0f, 0.01f);
  ASSERT_EQ(ParticleCount, 1);
  const Particle& q = Particles[0];
  EXPECT_EQ(q.colour, 0x808080u + uint32_t(r[0] % 16) * 65536 + uint32_t(r[1] % 16) * 256 + uint32_t(r[2] % 16));
  float n = 10.0f;
  float vx = (car.wheel_lat_speed[0] + float(r[3] % 200 - 100) * 0.01f * n * 0.2f) * (float(r[6] % 50) * 0.01f + 0.25f);
  EXPECT_NEAR(q.velocity[0], vx * 10.0f, 1e-3);
  EXPECT_FLOAT_EQ(q.lifetime, float(r[7] % 1000) * 0.002f + 2.0f);
  EXPECT_FLOAT_EQ(q.size, (float(r[8] % 1000) * 0.001f + 0.5f) * 2.0f);
  EXPECT_FLOAT_EQ(q.angle, float(r[9] % 2000 - 1000) * 0.006283186f);
}

TEST_F(DustFixture, AnAbsurdThrowSpeedEndsTheStep) {
  throw_at(1e30f, 300);
  EXPECT_LE(spawned_in(0.02f, 0.01f), ParticleLimit);
  throw_at(INFINITY, 300);
  spawned_in(0.02f, 0.01f);
  EXPECT_EQ(car.dust_clock[0], 0.0f);
}

}  // namespace
