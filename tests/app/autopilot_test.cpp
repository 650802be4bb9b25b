#include "app/autopilot.h"

#include "app/config.h"
#include "app/session.h"
#include "common/vecmath.h"
#include "support/temp_dir.h"
#include "track/track.h"
#include "vehicle/car_state.h"

#include "track/track_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ---- Profile lookup ---------------------------------------------------------

struct ProfileCase {
  const char* name;
  std::vector<float> positions;  // metres
  int cursor;
  float d;  // metres
  int expected;
};

TEST(ProfileLookup, FindsTheEntryInForceWithTheWrapRules) {
  const ProfileCase cases[] = {
      {"one entry, before it", {500}, 0, 0, 0},
      {"one entry, after it", {500}, 0, 999, 0},
      {"closed 100/900: at 50 the 900 m entry", {100, 900}, 0, 50, 1},
      {"closed 100/900: at 500 the 100 m entry", {100, 900}, 0, 500, 0},
      {"closed 100/900: at 950 the 900 m entry", {100, 900}, 0, 950, 1},
      {"closed 100/900: exactly at 100", {100, 900}, 1, 100, 0},
      {"closed 100/900: exactly at 900", {100, 900}, 0, 900, 1},
      {"walks forward", {0, 100, 200, 300}, 0, 250, 2},
      {"walks back", {0, 100, 200, 300}, 3, 50, 0},
      {"past the last entry", {0, 100, 200, 300}, 1, 800, 3},
      {"cursor beyond the table", {0, 100}, 7, 50, 0},
      {"decreasing positions stop at the wrap", {300, 200, 100}, 0, 150, 0},
      {"positions that never bracket d", {0, 0, 0}, 1, 50, 1},
  };
  for (const ProfileCase& c : cases) {
    std::vector<ProfileEntry> e;
    for (float p : c.positions) e.push_back({p * 10.0f, p});
    Profile profile{e.data(), int(e.size()), c.cursor};
    EXPECT_EQ(profile_entry_at(&profile, c.d * 10.0f), c.expected) << c.name;
    EXPECT_EQ(profile.cursor, c.expected) << c.name;
  }
  Profile empty{nullptr, 0, 0};
  EXPECT_EQ(profile_entry_at(&empty, 10.0f), -1);
}

TEST(ProfileLookup, TheWalkMovesAtMostOneStepPerEntry) {
  // From entry 0 to d in the last segment takes n - 1 moves; an answer one
  // entry short would mean the walk stopped early.
  std::vector<ProfileEntry> e;
  for (int i = 0; i < 50; i++) e.push_back({float(i) * 100.0f, float(i)});
  Profile profile{e.data(), 50, 0};
  EXPECT_EQ(profile_entry_at(&profile, 4950.0f), 49);
  EXPECT_EQ(profile_entry_at(&profile, 50.0f), 0);
}

struct ProfileFiles : ::testing::Test {
  TempWorkDir work;
  void TearDown() override {
    release_profiles();
    CarCount = 0;
  }
};

TEST_F(ProfileFiles, ProfilesAsUsersWriteThemGiveFiniteTargetsAlongTheTrack) {
  // Garbage lines (preset entries at 0), decreasing distances, a negative
  // position counting back from the end, a position beyond the track's end.
  work.dir.write("SpeedProfile.txt", "abc\r\n0,50\r\n400,abc\r\n300,90\r\n-100,30\r\n1500,120\r\n\r\n");
  work.dir.write("SpurProfile.txt", "0,9\n;;\n250,1\n100,3\n");
  read_run_settings(10000.0f);
  ASSERT_GT(SpeedProfile.count, 0);
  CarState& car = Cars[1];
  std::memset(&car, 0, sizeof car);
  car.ProfileSpeed = -1.0f;
  for (float d = 0.0f; d < 10000.0f; d += 37.0f) {
    car.track.track_dist = d;
    lookup_profiles(&car);
    ASSERT_TRUE(std::isfinite(car.ProfileSpeed)) << d;
    ASSERT_GE(car.ProfileSpeed, 0.0f) << d;
    ASSERT_LE(std::fabs(car.ProfileLateral), 48.0f) << d;
    ASSERT_GE(SpeedProfile.cursor, 0);
    ASSERT_LT(SpeedProfile.cursor, SpeedProfile.count);
  }
}

TEST_F(ProfileFiles, AProfileWithOneLineAppliesAlongTheWholeTrackAndNoProfileKeepsThePresets) {
  work.dir.write("SpeedProfile.txt", "700,72\n");
  read_run_settings(10000.0f);
  CarState& car = Cars[1];
  std::memset(&car, 0, sizeof car);
  car.ProfileLateral = 12.0f;
  for (float d : {0.0f, 6999.0f, 7000.0f, 9999.0f}) {
    car.track.track_dist = d;
    lookup_profiles(&car);
    EXPECT_FLOAT_EQ(car.ProfileSpeed, 72 * 0.2777778f) << d;
    EXPECT_EQ(car.ProfileLateral, 12.0f) << "no lane profile: the target stays";
  }
}

// ---- A hand-made track ------------------------------------------------------

// Points every 5 m (50 units) along +z, driving line on the centre line,
// curve radii (metres) by point.
struct Track : ::testing::Test {
  std::vector<TrackPoint> pts;
  CarState car{};
  void make(int n, bool closed, const std::vector<std::pair<int, float>>& curves = {}) {
    pts.assign(size_t(n) + 1, TrackPoint{});
    for (int i = 0; i <= n; i++) {
      TrackPoint& p = pts[size_t(i)];
      p.pos[2] = 50.0f * float(i);
      p.dist = p.line_dist = 50.0f * float(i);
      mat3_identity(p.frame);
    }
    for (auto [i, r] : curves) pts[size_t(i)].curve_radius = r;
    TrackPoints = pts.data();
    TrackPointCount = n;
    TrackClosed = closed;
    TrackLength = LineLength = 50.0f * float(n);
  }
  // The car at point i at speed v (m/s) on tyres of grip 1 (a = 4.905 m/s^2).
  void put(int i, float v, float lateral = 0.0f) {
    std::memset(&car, 0, sizeof car);
    car.track.index = i;
    car.track.line_dist = pts[size_t(i)].line_dist;
    car.track.track_dist = pts[size_t(i)].dist;
    car.track.lateral = lateral;
    mat3_identity(car.track.road_frame);
    mat3_identity(car.track.line_frame);
    mat3_identity(car.orient);
    car.speed = v;
    car.vel[2] = v;
    car.grip_min = 1.0f;
    car.mount_front[2] = 12.5f;
    car.mount_rear[2] = -12.5f;
    car.flags = 0xF;
    car.gear = 1;
  }
  void SetUp() override {
    LateralGripFactor = 0.5f;
    FrameTime = 0.01f;
  }
  void TearDown() override {
    TrackPoints = nullptr;
    TrackPointCount = 0;
    TrackLength = LineLength = 0.0f;
  }
};

const float A = 1.0f * 9.81f * 0.5f;  // planned cornering acceleration, m/s^2

TEST_F(Track, LookAheadOnAStraightFindsNothing) {
  make(100, false);
  put(0, 30.0f);
  look_ahead(&car);
  EXPECT_EQ(car.LookBrake, 0.0f);
  EXPECT_EQ(car.LookLimit, 1000.0f);
}

TEST_F(Track, LookAheadBrakesForACurveWithinTheBrakingDistance) {
  // One point of radius 20 m, 35 m ahead of a car at 20 m/s. Braking with a
  // from here, the car still has v^2 = 400 - 2 a 30 at 30 m; at the curve
  // point itself the corner needs more than a, so no braking is left for the
  // last 5 m, and vc = sqrt(20 a).
  make(100, false, {{7, 20.0f}});
  put(0, 20.0f);
  look_ahead(&car);
  float v = std::sqrt(400.0f - 2.0f * A * 30.0f), vc = std::sqrt(20.0f * A);
  float q = (20.0f - vc) / (20.0f - v);
  EXPECT_NEAR(car.LookBrake, q * q, 1e-3);  // the walk brakes point by point
  EXPECT_NEAR(car.LookLimit, vc, 1e-4);
}

TEST_F(Track, LookAheadIgnoresACurveBeyondTheBrakingDistance) {
  // From 20 m/s the car can stop within 400 / (2 a) = 40.8 m.
  make(100, false, {{20, 20.0f}});
  put(0, 20.0f);
  look_ahead(&car);
  EXPECT_EQ(car.LookBrake, 0.0f);
  EXPECT_EQ(car.LookLimit, 1000.0f);
}

TEST_F(Track, ACurveWithin10mLimitsTheSpeedWithoutBrakingNeed) {
  struct Case {
    int point;  // 5 m per point
    float radius, lateral_dm, limit;
  } cases[] = {
      {1, 20.0f, 0.0f, std::sqrt(20.0f * A)},
      {1, 20.0f, 20.0f, std::sqrt(18.0f * A)},    // right curve, car 2 m right: inside
      {1, -20.0f, -20.0f, std::sqrt(18.0f * A)},  // left curve, car 2 m left: inside
      {1, -20.0f, 20.0f, std::sqrt(22.0f * A)},   // left curve, car 2 m right: outside
      {1, 6.0f, 30.0f, std::sqrt(5.0f * A)},      // never below 5 m
      {3, 20.0f, 0.0f, 1000.0f},                  // 15 m ahead: too far
  };
  for (const Case& c : cases) {
    make(100, false, {{c.point, c.radius}});
    put(0, 3.0f, c.lateral_dm);
    look_ahead(&car);
    EXPECT_EQ(car.LookBrake, 0.0f);
    EXPECT_NEAR(car.LookLimit, c.limit, 1e-4) << c.point << " " << c.radius << " " << c.lateral_dm;
  }
}

TEST_F(Track, LookAheadWrapsOnAClosedTrackOnlyAndEndsAtAnOpenEnd) {
  for (bool closed : {true, false}) {
    make(20, closed, {{2, 15.0f}});
    put(17, 20.0f);  // 15 m before the end; the curve lies 10 m past the start
    look_ahead(&car);
    if (closed)
      EXPECT_GT(car.LookBrake, 0.5f);
    else
      EXPECT_EQ(car.LookBrake, 0.0f);
  }
}

TEST_F(Track, LookAheadWithoutGripEndsAfterOneLap) {
  make(50, true, {{10, 20.0f}});
  put(0, 20.0f);
  car.grip_min = 0.0f;
  look_ahead(&car);  // the speed would never fall: one lap, then done
  EXPECT_EQ(car.LookLimit, 0.0f);
}

struct SpeedCase {
  const char* name;
  float v_kmh, cruise_kmh;
  float look_brake, look_limit, brake_cmd;
  float brake, throttle, speed_cap_kmh;
};

TEST_F(Track, SpeedControlDecisions) {
  const float k = 1.0f / 3.6f;
  const SpeedCase cases[] = {
      {"far below the cruise speed: full throttle (0.8)", 60, 80, 0, 1000, 0, 0, 0.8f, 80},
      {"2 km/h below: throttle half", 78, 80, 0, 1000, 0, 0, 0.5f, 80},
      {"at the cruise speed: a sixth", 80, 80, 0, 1000, 0, 0, 1.0f / 6.0f, 80},
      {"0.9 km/h above: a sixtieth", 80.9f, 80, 0, 1000, 0, 0, 0.1f / 6.0f, 80},
      {"3 km/h above: brake 0.5", 83, 80, 0, 1000, 0, 0.5f * 0.95f, 0, 80},
      {"urgent curve ahead: brake at once", 80, 100, 0.99f, 40 * k, 0, 0.99f * 0.95f, 0, 40},
      {"moderate need: no braking yet, but the limit counts", 80, 100, 0.5f, 70 * k, 0, 0.5f * 0.95f, 0, 70},
      {"moderate need while braking: holds on", 80, 100, 0.5f, 70 * k, 0.6f, 0.5f * 0.95f, 0, 70},
      {"small need: the limit is not used", 80, 100, 0.05f, 40 * k, 0, 0, 0.8f, 100},
      {"need above 1 brakes fully", 80, 100, 1.3f, 40 * k, 0.6f, 0.95f, 0, 40},
  };
  for (const SpeedCase& c : cases) {
    make(10, false);
    put(0, c.v_kmh * k);
    car.CruiseSpeed = c.cruise_kmh * k;
    car.LookBrake = c.look_brake;
    car.LookLimit = c.look_limit;
    car.BrakeCmd = c.brake_cmd;
    car.clutch = 1.0f;
    control_speed(&car);
    EXPECT_NEAR(car.brake, c.brake, 1e-5) << c.name;
    EXPECT_NEAR(car.throttle, c.throttle, 1e-5) << c.name;
    EXPECT_NEAR(car.SpeedCap * 3.6f, c.speed_cap_kmh, 1e-3) << c.name;
    EXPECT_EQ(car.clutch, c.look_brake >= 1.0f ? 0.0f : 1.0f) << c.name;
  }
}

TEST_F(Track, SpeedControlInACurveUsesTheGripLeftAndTheSlipOfTheFrontTyres) {
  // On a 20 m curve at the grip limit nothing is left: no throttle, no brake.
  make(10, false, {{0, 20.0f}});
  put(0, std::sqrt(20.0f * A));
  car.CruiseSpeed = 30.0f;
  car.LookBrake = 0.0f;
  control_speed(&car);
  EXPECT_NEAR(car.throttle, 0.0f, 1e-5);
  EXPECT_NEAR(car.SpeedCap, std::sqrt(20.0f * A), 1e-4);
  // Half the grip used: g = 0.5, throttle at most 3 g (1), so 0.8; front
  // tyres at slip sine 0.5 take 40 % of it away, at 0.7 all of it.
  struct Case {
    float slip, throttle;
  } cases[] = {{0.3f, 0.8f}, {0.5f, 0.8f * 0.6f}, {-0.5f, 0.8f * 0.6f}, {0.7f, 0.0f}};
  for (const Case& c : cases) {
    put(0, std::sqrt(10.0f * A));
    car.CruiseSpeed = 30.0f;
    car.slip_sin[0] = car.slip_sin[1] = c.slip;
    control_speed(&car);
    EXPECT_NEAR(car.throttle, c.throttle, 1e-5) << c.slip;
  }
}

TEST_F(Track, SteeringTurnsTowardTheTargetOffset) {
  // At a standstill with aim and road fully blended, 1 m right of the target
  // on a 2.5 m wheelbase: k = 10 / 25 x 0.5 = 0.2, the aim points
  // atan(0.2) to the right of the heading, and the car steers that much left.
  make(10, false);
  struct Case {
    float lateral, steer;
  } cases[] = {{10.0f, -std::asin(0.2f / std::sqrt(1.04f))}, {-10.0f, std::asin(0.2f / std::sqrt(1.04f))}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    put(0, 0.0f, c.lateral);
    car.vel[2] = 0.0f;
    car.AimBlend = 1.0f;
    steer_autopilot(&car, FrameTime);
    EXPECT_NEAR(car.steer_target, c.steer, 1e-5) << c.lateral;
  }
  // Twice the front wheels' mean sideways velocity adds to the error, m/s
  // counted as decimetres: 5 m/s to the right is as much as 1 m of offset.
  put(0, 0.0f, 0.0f);
  car.vel[2] = 0.0f;
  car.AimBlend = 1.0f;
  car.contact_vel[0][0] = car.contact_vel[1][0] = 5.0f;
  steer_autopilot(&car, FrameTime);
  EXPECT_NEAR(car.steer_target, cases[0].steer, 1e-5);
  // A large error on a short wheelbase reaches the 0.8 rad stop.
  put(0, 0.0f, 40.0f);
  car.vel[2] = 0.0f;
  car.mount_front[2] = 2.0f;
  car.mount_rear[2] = -2.0f;
  car.AimBlend = 1.0f;
  steer_autopilot(&car, FrameTime);
  EXPECT_EQ(car.steer_target, -0.8f);
}

TEST_F(Track, SteeringAddsTheYawRateCorrectionWhileMoving) {
  make(10, false);
  put(0, 10.0f, 10.0f);
  car.AimBlend = 1.0f;
  car.ang_vel[1] = 0.1f;  // already turning right
  steer_autopilot(&car, FrameTime);
  float d0 = -std::asin(0.2f * 60.0f / 70.0f / std::sqrt(1.0f + std::pow(0.2f * 60.0f / 70.0f, 2.0f)));
  float x = std::fmax(-2.0f, std::fmin(2.0f, 10.0f * d0 / 2.5f - 0.1f)), y = 0.5f * x;
  EXPECT_NEAR(car.steer_target, d0 + (y < 0 ? -1.0f : 1.0f) * y * y / 50.0f * 40.0f * 0.33f, 1e-5);
}

TEST_F(Track, TheAimMovesAtFourMetresPerSecondAndBlendsInFromTheDrivingLine) {
  make(10, false);
  put(0, 0.0f);
  car.TargetLateral = -48.0f;  // lane 3 to lane 1
  FrameTime = 0.1f;
  float seen[13];
  for (float& s : seen) {
    steer_autopilot(&car, FrameTime);
    s = car.LateralAim;
  }
  EXPECT_NEAR(seen[0], -4.0f, 1e-5);
  EXPECT_NEAR(seen[10], -44.0f, 1e-4);
  EXPECT_EQ(seen[11], -48.0f) << "the 4.8 m change takes 1.2 s and stops on the target";
  EXPECT_EQ(seen[12], -48.0f);
  EXPECT_EQ(car.AimBlend, 1.0f);
}

TEST_F(Track, AutopilotHoldsAirborneWaitsAndStalls) {
  make(100, true);
  FrameTime = 0.1f;
  // Start hold: braked, nothing else.
  put(0, 0.0f);
  car.flags |= CarStartHold;
  car.aero_grip = 1.4f;
  car.steer_target = 0.3f;
  drive_autopilot(&car, FrameTime);
  EXPECT_EQ(car.brake, 1.0f);
  EXPECT_EQ(car.throttle, 0.0f);
  EXPECT_EQ(car.steer_target, 0.0f);
  EXPECT_EQ(car.aero_grip, 1.4f);
  EXPECT_TRUE(car.flags & CarAutopilot);
  // Airborne: the respawn timer grows by 2 per second.
  put(0, 0.0f);
  car.flags = 0;
  car.aero_grip = 1.4f;
  drive_autopilot(&car, FrameTime);
  drive_autopilot(&car, FrameTime);
  EXPECT_NEAR(car.RespawnTimer, 0.4f, 1e-6);
  EXPECT_EQ(car.brake, 0.0f);
  EXPECT_EQ(car.aero_grip, 1.0f);
  // Placed: waits 2 s braking at 0.5; the respawn timer starts again.
  put(0, 0.0f);
  car.RespawnTimer = 3.0f;
  car.HoldTimer = 2.0f;
  car.gear = 0;
  drive_autopilot(&car, FrameTime);
  EXPECT_EQ(car.brake, 0.5f);
  EXPECT_EQ(car.RespawnTimer, 0.0f);
  EXPECT_NEAR(car.HoldTimer, 1.9f, 1e-6);
  EXPECT_EQ(car.gear, 0);
  // Driving without progress: after 5 s the car asks to be set back.
  put(0, 0.0f);
  car.gear = 0;
  car.ProfileSpeed = 20.0f;
  int steps = 0;
  while (car.RespawnTimer <= 10.0f && steps < 100) {
    drive_autopilot(&car, FrameTime);
    steps++;
  }
  EXPECT_EQ(steps, 51);
  EXPECT_EQ(car.RespawnTimer, 20.0f);
  EXPECT_EQ(car.gear, 1);
  EXPECT_EQ(car.CruiseSpeed, 20.0f);
  EXPECT_GT(car.throttle, 0.0f);
}

TEST_F(Track, ProgressOf10mResetsTheStallTimerAlsoAcrossTheLapEnd) {
  make(100, true);
  FrameTime = 0.1f;
  put(99, 0.0f);
  // 1 m before the lap line (the lap includes the closing segment).
  car.Checkpoint = lap_length() - 10.0f;
  car.StallTimer = 9.0f;
  car.track.track_dist = 95.0f;  // 10.5 m on, past the end of the lap
  drive_autopilot(&car, FrameTime);
  EXPECT_EQ(car.StallTimer, 0.0f);
  EXPECT_EQ(car.Checkpoint, 95.0f);
}

// ---- Start hold -------------------------------------------------------------

TEST(StartHold, ResetHoldsEveryCarAndTheFirstStepReleasesThemOnce) {
  CarCount = 2;
  for (int i = 0; i < 3; i++) {
    std::memset(&Cars[i], 0, sizeof Cars[i]);
    Cars[i].gear = 3;
  }
  LateralGripFactor = 1.0f;
  reset_driving_task();
  EXPECT_EQ(LateralGripFactor, 0.5f);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(Cars[i].flags & CarStartHold);
    EXPECT_EQ(Cars[i].gear, 0);
  }
  EXPECT_EQ(Cars[2].gear, 3) << "slots not in use stay as they are";
  release_start();
  for (int i = 0; i < 2; i++) {
    EXPECT_FALSE(Cars[i].flags & CarStartHold);
    EXPECT_EQ(Cars[i].gear, 1);
  }
  Cars[0].gear = 4;
  Cars[0].flags |= CarStartHold;
  release_start();
  EXPECT_EQ(Cars[0].gear, 4) << "only the first step releases";
  EXPECT_TRUE(Cars[0].flags & CarStartHold);
  CarCount = 0;
}

// ---- Automatic follow -------------------------------------------------------

struct Follow : ::testing::Test {
  void SetUp() override {
    for (int i = 0; i < 2; i++) std::memset(&Cars[i], 0, sizeof Cars[i]);
    CarCount = 2;
    LeadCarOn = AutoFollow = true;
    AutoDist = 200.0f;
    MaxSpeed = 30.0f;
    TrackLength = 100000.0f;
    TrackClosed = true;  // a loop without points: its lap is TrackLength
    Cars[0].box_min[2] = -22.875f;
    Cars[0].box_max[2] = 22.75f;
  }
  void TearDown() override {
    CarCount = 0;
    LeadCarOn = AutoFollow = false;
    AutoDist = MaxSpeed = 0.0f;
    TrackLength = 0.0f;
    TrackClosed = false;
  }
  // The lead car gap_m metres beyond the desired gap.
  void set(float own_dist, float gap_m, float own_speed, float lead_speed) {
    float desired = 45.625f + AutoDist;
    Cars[0].track.track_dist = own_dist;
    Cars[1].track.track_dist = std::fmod(own_dist + desired + gap_m * 10.0f + TrackLength, TrackLength);
    Cars[0].speed = own_speed;
    Cars[1].speed = lead_speed;
  }
};

TEST_F(Follow, TheLimitAndTheExtraBrakeHoldTheGap) {
  struct Case {
    const char* name;
    float own_dist, gap_m, own, lead, max_speed, brake_before;
    float limit, brake;
  } cases[] = {
      {"3 m too far, same speed: D = 3, 5 m/s faster", 1000, 3, 20, 20, 30, 0, 25, 0},
      {"capped by MaxSpeed", 1000, 3, 20, 20, 22, 0, 22, 0},
      {"MaxSpeed 0 switches the limiter off", 1000, 3, 20, 20, 0, 0, 0, 0},
      {"1 m too far: D = 1, half the extra speed", 1000, 1, 20, 20, 30, 0, 22.5f, 0},
      {"closing at 1 m/s on the right gap: D = -1", 1000, 0, 21, 20, 30, 0.2f, 17.5f, 0.5f},
      {"4 m too close: full extra brake", 1000, -4, 20, 20, 30, 0, 15, 1},
      {"the pedal brakes harder than asked", 1000, -1, 20, 20, 30, 0.9f, 17.5f, 0.9f},
      {"lead car slow: no negative target", 1000, -10, 2, 1, 30, 0, 0, 1},
      {"across the end of a closed track", 99900, 3, 20, 20, 30, 0, 25, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    MaxSpeed = c.max_speed;
    set(c.own_dist, c.gap_m, c.own, c.lead);
    Cars[0].brake = c.brake_before;
    follow_lead_car(&Cars[0]);
    EXPECT_NEAR(Cars[0].speed_limit, c.limit, 1e-3) << c.name;
    EXPECT_NEAR(Cars[0].brake, c.brake, 1e-5) << c.name;
  }
}

TEST_F(Follow, NothingWithoutALeadCarOrWithoutTheSetting) {
  for (int which = 0; which < 3; which++) {
    SetUp();
    if (which == 0) LeadCarOn = false;  // AutoFuehr without FuehrAuto
    if (which == 1) AutoFollow = false;
    if (which == 2) CarCount = 1;
    set(1000, -4, 20, 20);
    Cars[0].speed_limit = 7.0f;
    Cars[0].brake = 0.1f;
    follow_lead_car(&Cars[0]);
    EXPECT_EQ(Cars[0].speed_limit, 7.0f) << which;
    EXPECT_EQ(Cars[0].brake, 0.1f) << which;
  }
}

}  // namespace
