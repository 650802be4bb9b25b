#include "common/random.h"
#include "common/vecmath.h"
#include "vehicle/car_collision.h"
#include "vehicle/car_contact.h"
#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A car with the default body box (17.5 wide, 10.25 high, 45.625 long), at pos,
// upright and heading along +z.
void make_car(CarState* car, int32_t slot, float x, float y, float z, float half_width = 8.75f) {
  std::memset(car, 0, sizeof *car);
  car->slot = slot;
  car->pos[0] = x, car->pos[1] = y, car->pos[2] = z;
  mat3_identity(car->orient);
  const float lo[3] = {-half_width, 0.0f, -22.875f}, hi[3] = {half_width, 10.25f, 22.75f};
  for (int k = 0; k < 3; k++) car->box_min[k] = lo[k], car->box_max[k] = hi[k];
  // Corner order: (max x, min y, max z), (max x, min y, min z), (min x, min y, min z),
  // (min x, min y, max z), then the same four at max y.
  const int xs[4] = {1, 1, 0, 0}, zs[4] = {1, 0, 0, 1};
  car->radius = 0.0f;
  for (int i = 0; i < 8; i++) {
    float* c = car->box_corner[i];
    c[0] = xs[i % 4] ? hi[0] : lo[0];
    c[1] = i < 4 ? lo[1] : hi[1];
    c[2] = zs[i % 4] ? hi[2] : lo[2];
    car->radius = std::fmax(car->radius, vec3_length(c));
  }
  car->mass = 1200.0f;
  car->inertia = 1800.0f;
  car->cog[1] = 4.0f;
}

struct TwoCars : ::testing::Test {
  CarState low{}, high{};
};

TEST_F(TwoCars, SideBySideBoxesOverlapOnlyWhenTheyInterpenetrate) {
  // The high car stands a little higher and further ahead, so that no face of
  // one box lies in a plane of the other (see the next tests for those).
  struct Case {
    float x;
    bool overlap;
  } cases[] = {{17.5f, false}, {17.4f, true}, {-17.5f, false}, {-17.0f, true}, {0.3f, true}, {40.0f, false}};
  for (const Case& c : cases) {
    make_car(&low, 0, 0, 0, 0);
    make_car(&high, 1, c.x, 0.5f, 1.0f);
    float p[3] = {99, 99, 99}, q[3] = {99, 99, 99};
    EXPECT_EQ(car_box_overlap(&high, &low, p), c.overlap) << c.x;
    EXPECT_EQ(car_box_overlap(&low, &high, q), c.overlap) << "order of the arguments, " << c.x;
    EXPECT_EQ(std::memcmp(p, q, sizeof p), 0) << c.x;
    if (!c.overlap) {
      EXPECT_EQ(p[0], 99.0f) << "no contact is written without an overlap";
    }
  }
}

TEST_F(TwoCars, FacesLyingInAPlaneOfTheOtherBoxCountAsOutside) {
  // Two equal boxes at the same height and the same length, side by side and
  // interpenetrating by 2 units: every face of the low box has its corners on
  // the high box's floor, roof, front or rear plane, so nothing is inside.
  make_car(&low, 0, 0, 0, 0);
  make_car(&high, 1, 15.5f, 0, 0);
  float p[3];
  EXPECT_FALSE(car_box_overlap(&high, &low, p));
  high.pos[1] = 0.01f;
  high.pos[2] = 0.01f;
  EXPECT_TRUE(car_box_overlap(&high, &low, p));
}

TEST_F(TwoCars, TheContactIsTheCentroidOfTheLowerCarsSurfaceInsideTheHigherCar) {
  // The high car (x 6.75 ... 24.25, y 0.5 ... 10.75, z -21.875 ... 23.75)
  // holds the low car's right face from y 0.5 and z -21.875 on, and 2-unit
  // strips of its roof and front face; floor and rear lie outside.
  make_car(&low, 0, 0, 0, 0);
  make_car(&high, 1, 15.5f, 0.5f, 1.0f);
  float p[3];
  ASSERT_TRUE(car_box_overlap(&high, &low, p));
  float right = 9.75f * 44.625f, roof = 2 * 44.625f, front = 2 * 9.75f, sum = right + roof + front;
  EXPECT_NEAR(p[0], (right * 8.75f + (roof + front) * 7.75f) / sum, 1e-3);
  EXPECT_NEAR(p[1], ((right + front) * 5.375f + roof * 10.25f) / sum, 1e-3);
  EXPECT_NEAR(p[2], ((right + roof) * 0.4375f + front * 22.75f) / sum, 1e-3);
}

TEST_F(TwoCars, ABoxWhollyInsideIsFoundOnlyWhenItBelongsToTheLowerSlot) {
  // A narrow car (1 unit wide) that is also shorter and lower than the other.
  auto shrink = [](CarState* car) {
    for (auto& c : car->box_corner) {
      c[1] = c[1] * 0.5f + 2.0f;
      c[2] *= 0.5f;
    }
  };
  make_car(&low, 0, 0, 0, 0, 0.5f);
  shrink(&low);
  make_car(&high, 1, 0, 0, 0);
  float p[3];
  ASSERT_TRUE(car_box_overlap(&high, &low, p));
  // The centroid of the inner box's whole surface is its centre.
  EXPECT_NEAR(p[0], 0.0f, 1e-4);
  EXPECT_NEAR(p[1], 0.25f * 10.25f + 2.0f, 1e-4);
  EXPECT_NEAR(p[2], 0.5f * (22.75f - 22.875f) * 0.5f, 1e-4);

  make_car(&low, 0, 0, 0, 0);
  make_car(&high, 1, 0, 0, 0, 0.5f);
  shrink(&high);
  EXPECT_FALSE(car_box_overlap(&high, &low, p));
}

TEST_F(TwoCars, CarsInOneSlotNeverOverlap) {
  make_car(&low, 1, 0, 0, 0);
  make_car(&high, 1, 1, 0, 0);
  float p[3] = {};
  EXPECT_FALSE(car_box_overlap(&high, &low, p));
}

TEST_F(TwoCars, AFaceTouchingAtAnAngleDoesNotOverlap) {
  // The high car turned 90 degrees about the up axis, its (former) rear face
  // exactly on the low car's right face: x = 8.75 + 22.875.
  make_car(&low, 0, 0, 0, 0);
  make_car(&high, 1, 8.75f + 22.875f, 0.5f, 0);
  const float turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};  // columns: lateral -z, up y, forward +x
  std::memcpy(high.orient, turn, sizeof turn);
  float p[3];
  EXPECT_FALSE(car_box_overlap(&high, &low, p));
  high.pos[0] -= 0.25f;
  EXPECT_TRUE(car_box_overlap(&high, &low, p));
}

// The bisection with the overlap decided by the known geometry of two upright
// boxes of one size, the high one a little above and ahead of the low one
// (overlap while |x| < 17.5, as long as y and z stay within the box sizes).
struct Oracle {
  float pos[3];
  int passes;
};
Oracle bisect(const float start[3], float reach) {
  float lo[3], far[3], pos[3];
  float len = vec3_length(start), k = reach / len;
  for (int i = 0; i < 3; i++) {
    lo[i] = start[i];
    far[i] = start[i] + start[i] * k;
    pos[i] = (lo[i] + far[i]) * 0.5f;
  }
  int passes = 0;
  for (int i = 0; i < 17; i++) {
    passes++;
    bool overlap = std::fabs(pos[0]) < 17.5f && std::fabs(pos[1]) < 10.25f && std::fabs(pos[2]) < 45.625f;
    for (int c = 0; c < 3; c++) {
      if (overlap) {
        lo[c] = pos[c];
        pos[c] = (pos[c] + far[c]) * 0.5f;
      } else {
        far[c] = pos[c];
        pos[c] = (lo[c] + pos[c]) * 0.5f;
      }
    }
    if (!overlap && i >= 8) break;
  }
  return {{pos[0], pos[1], pos[2]}, passes};
}

TEST_F(TwoCars, SeparationBisectsAlongTheLineOfCentresAndStopsAtTheFirstMissFromPass8) {
  for (float x0 : {17.0f, 10.0f, 1.0f, -5.0f, 17.49f}) {
    make_car(&low, 0, 0, 0, 0);
    make_car(&high, 1, x0, 0.01f, 0.02f);
    float first[3], contact[3];
    ASSERT_TRUE(car_box_overlap(&high, &low, first));
    int passes = separate_cars(&high, &low, first, contact);
    const float start[3] = {x0, 0.01f, 0.02f};
    Oracle o = bisect(start, 2.0f * high.radius);
    EXPECT_EQ(passes, o.passes) << x0;
    EXPECT_LE(passes, 17);
    EXPECT_GE(passes, 9);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(high.pos[k], o.pos[k]) << x0 << " axis " << k;
    EXPECT_NEAR(std::fabs(high.pos[0]), 17.5f, 0.05f) << "ends next to the other car, " << x0;
    EXPECT_EQ(low.pos[0], 0.0f) << "the lower car is not moved";
    // A third of the way back the cars still touch: the first contact applies.
    EXPECT_EQ(std::memcmp(contact, first, sizeof first), 0);
  }
}

TEST_F(TwoCars, SeparationLeavesTheMotionAloneAndMovesCoincidentCarsAlongTheirHeading) {
  // A narrow low car at the very spot of the high one: no line between them.
  make_car(&low, 0, 0, 0, 0, 0.5f);
  for (auto& c : low.box_corner) {
    c[1] = c[1] * 0.5f + 2.0f;
    c[2] *= 0.5f;
  }
  make_car(&high, 1, 0, 0, 0);
  high.vel[2] = 3.0f;
  high.ang_vel[1] = 0.5f;
  float first[3], contact[3];
  ASSERT_TRUE(car_box_overlap(&high, &low, first));
  separate_cars(&high, &low, first, contact);
  EXPECT_EQ(high.pos[0], 0.0f);
  // Out until its rear (22.875 behind its origin) clears the short car's front (11.375).
  EXPECT_NEAR(high.pos[2], 34.25f, 0.1f) << "moved out along its own heading";
  EXPECT_EQ(high.vel[2], 3.0f);
  EXPECT_EQ(high.ang_vel[1], 0.5f);
  EXPECT_TRUE(std::isfinite(contact[0]) && std::isfinite(contact[2]));
}

std::vector<CrashSoundRequest> Heard;
void listen(const CrashSoundRequest& s) { Heard.push_back(s); }

struct Exchange : TwoCars {
  void SetUp() override {
    Heard.clear();
    set_crash_sound_watcher(listen);
    reset_random_for_tests();
  }
  void TearDown() override { set_crash_sound_watcher(nullptr); }
  // The high car 45 units ahead of the low one, touching nose to tail at P.
  void place(float vz_high, float vz_low) {
    make_car(&low, 0, 0, 0, 0);
    make_car(&high, 1, 0, 0, 45.0f);
    high.vel[2] = vz_high;
    low.vel[2] = vz_low;
  }
  // Approach speed of the contact points along n (from low toward high).
  float approach(const float p[3]) {
    float ra[3], rb[3], va[3], vb[3], d[3], n[3];
    for (int k = 0; k < 3; k++) {
      ra[k] = p[k] - high.pos[k];
      rb[k] = p[k] - low.pos[k];
      d[k] = low.pos[k] - high.pos[k];
    }
    ra[1] *= 0.333f;
    rb[1] *= 0.333f;
    BodyMotion ma{{high.vel[0], high.vel[1], high.vel[2]}, {high.ang_vel[0], high.ang_vel[1], high.ang_vel[2]}};
    BodyMotion mb{{low.vel[0], low.vel[1], low.vel[2]}, {low.ang_vel[0], low.ang_vel[1], low.ang_vel[2]}};
    state_point_velocity(&high, ra, ma, va);
    state_point_velocity(&low, rb, mb, vb);
    float len = vec3_length(d);
    for (int k = 0; k < 3; k++) n[k] = -d[k] / len;
    return (vb[0] - va[0]) * n[0] + (vb[1] - va[1]) * n[1] + (vb[2] - va[2]) * n[2];
  }
};

TEST_F(Exchange, ContactPointsSeparateAtHalfTheApproachSpeedAndMomentumIsKept) {
  struct Case {
    float closing;
    int first_sound, second_sound;
    float volume;
  } cases[] = {{10.0f, 4, 5, 0.5f}, {20.0f, 2, 3, 1.0f}, {12.0f, 2, 3, 0.6f}};
  for (const Case& c : cases) {
    SetUp();
    place(-c.closing, 0.0f);
    const float p[3] = {0.0f, 6.0f, 22.6f};
    float before = approach(p);
    EXPECT_NEAR(before, c.closing, 0.05f * c.closing);
    float momentum = high.mass * high.vel[2] + low.mass * low.vel[2];
    car_contact_response(&high, &low, p);
    EXPECT_NEAR(approach(p), -0.5f * before, 1e-3 * c.closing) << c.closing;
    EXPECT_NEAR(high.mass * high.vel[2] + low.mass * low.vel[2], momentum, 1e-2f * high.mass);
    EXPECT_GT(high.vel[2], -c.closing) << "the stepped car is slowed";
    EXPECT_LT(low.vel[2], 0.0f) << "the other car is pushed away";
    ASSERT_EQ(Heard.size(), 1u) << c.closing;
    // The first value of the sequence (1425) has bit 4 set: the first of each pair.
    EXPECT_EQ(Heard[0].crash_sound, c.first_sound);
    EXPECT_FLOAT_EQ(Heard[0].volume, c.volume);
    EXPECT_FLOAT_EQ(Heard[0].ref_distance, 20.0f);
    EXPECT_FLOAT_EQ(Heard[0].position[2], 2.26f);
  }
  // The second value (9782) has bit 4 clear: the other sound of the pair.
  const float at[3] = {0, 0, 0};
  EXPECT_EQ(car_crash_sound(at, 10.0f).crash_sound, 4);
  EXPECT_EQ(car_crash_sound(at, 10.0f).crash_sound, 5);
}

TEST_F(Exchange, CarsMovingApartOrSlowlyTogetherKeepTheirSilence) {
  struct Case {
    float vz_high, vz_low;
    bool changes;
  } cases[] = {{5.0f, 0.0f, false}, {0.0f, -5.0f, false}, {0.0f, 0.0f, false}, {-0.5f, 0.0f, true}, {-0.6f, 0.0f, true}};
  for (const Case& c : cases) {
    SetUp();
    place(c.vz_high, c.vz_low);
    const float p[3] = {0.0f, 6.0f, 22.6f};
    float vh = high.vel[2], vl = low.vel[2];
    car_contact_response(&high, &low, p);
    EXPECT_EQ(high.vel[2] != vh || low.vel[2] != vl, c.changes) << c.vz_high << " " << c.vz_low;
    EXPECT_TRUE(Heard.empty());
    EXPECT_EQ(draw_random(), 1425) << "no random value drawn without a sound";
  }
}

TEST_F(Exchange, TheStepTestsOnlyLowerSlotsInUse) {
  // Slot 0 never tests; slot 1 overlapping slot 0 is moved out and both change speed.
  make_car(&Cars[0], 0, 0, 0, 0);
  make_car(&Cars[1], 1, 0.5f, 0.5f, 40.0f);
  Cars[1].vel[2] = -10.0f;
  CarCount = 2;
  collide_with_lower_cars(&Cars[0]);
  EXPECT_EQ(Cars[1].pos[2], 40.0f);
  EXPECT_EQ(Cars[0].vel[2], 0.0f);
  collide_with_lower_cars(&Cars[1]);
  EXPECT_NEAR(Cars[1].pos[2], 45.625f, 0.1f);
  EXPECT_LT(Cars[0].vel[2], 0.0f);
  EXPECT_EQ(Heard.size(), 1u);
  // Only slots below CarCount are tested: slot 2 against slot 1.
  make_car(&Cars[0], 0, 500, 0, 0);
  make_car(&Cars[1], 1, 0, 0, 0);
  make_car(&Cars[2], 2, 0.5f, 0.5f, 40.0f);
  CarCount = 1;
  collide_with_lower_cars(&Cars[2]);
  EXPECT_EQ(Cars[2].pos[2], 40.0f);
  CarCount = 3;
  collide_with_lower_cars(&Cars[2]);
  EXPECT_NEAR(Cars[2].pos[2], 45.625f, 0.1f);
  CarCount = 0;
}

}  // namespace
