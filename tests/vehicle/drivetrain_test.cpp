// Engine torque, idle governor, neutral, clutch targets, hold timers, speed
// limiter, reverse, gear bounds, the balance without time or inertia, the
// wheel checks, torque split, coupling, traction control and lock-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_fixture.h"
#include "vehicle/drivetrain.h"
#include "vehicle/wheel_step.h"
#include "cars/car_setup.h"

namespace {

const float RpmToRad = 0.10471204f;

struct Drivetrain : ::testing::Test {
  CarSpec spec = sample_car_spec();  // kzl: front-wheel drive, five gears, class 1 (idle 900 rpm)
  CarState car{};
  WheelStep w{};
  void SetUp() override {
    ASSERT_GT(spec.Masse, 0.0f);
    make_car(&car, &spec);
  }
  // Driven wheel spin (rad/s) at which the engine turns at rpm in gear g.
  float spin_for(float rpm, int g) const { return rpm / (9.55f * gear_ratio_of(&car, g)); }
  void set_driven_spin(float spin) {
    for (int i = 0; i < 4; i++) car.wheel_spin[i] = wheel_is_driven(&car, i) ? spin : 0.0f;
  }
};

TEST_F(Drivetrain, TorqueCurveNetOfFrictionIsTheFileCurve) {
  const float friction = car.engine_friction;
  struct Case {
    float rpm, throttle, expect;
  };
  const Case cases[] = {
      {1000, 1, 145},                                   // entry 2 exactly
      {1250, 1, 156.5f},                                // half-way to entry 3 (168)
      {6000, 1, 146},                                   // the last positive entry
      {6250, 1, 73.0f + 0.0f},                          // half-way down to zero (see below)
      {3000, 0, -3000 * RpmToRad * 0.0005f * 203},      // no throttle: friction only
      {7500, 1, -7500 * RpmToRad * 0.0005f * 203},      // beyond the table: friction only
      {-10, 1, 0},                                      // negative speed: nothing
  };
  for (const Case& c : cases) {
    float expect = c.expect;
    if (c.rpm == 6250) {
      // Entry 12 is raised by its friction, entry 13 (zero) is not: the net
      // torque is half of entry 12's raised value less the friction at 6250.
      const float raised12 = 146 + 12 * 500 * friction * RpmToRad;
      expect = 0.5f * raised12 - 6250 * RpmToRad * friction;
    }
    EXPECT_NEAR(torque_at(&car, c.rpm, c.throttle), expect, 0.01f) << c.rpm << " rpm, throttle " << c.throttle;
  }
  EXPECT_EQ(torque_at(&car, std::nanf(""), 1), 0.0f);
}

TEST_F(Drivetrain, IdleGovernorRaisesTheThrottleBelowIdle) {
  struct Case {
    int klasse;
    float rpm, throttle, expect;
  };
  const Case cases[] = {
      {0, 400, 0, (570 - 400) / 1400.0f},  // about 0.121
      {1, 400, 0, (900 - 400) / 1400.0f},
      {1, 400, 0.5f, 0.5f},                // a higher input stays
      {1, 1000, 0, 0},                     // above idle: nothing
      {0, -2000, 0, 1},                    // at most full throttle
  };
  for (const Case& c : cases) {
    spec.Klasse = c.klasse;
    apply_car_spec(&car);  // the idle speed is a set-up value of the class
    car.rpm = c.rpm;
    car.throttle = c.throttle;
    car.gear = 0;
    drivetrain_step(&car, &w, 0.01f);
    EXPECT_NEAR(car.throttle, c.expect, 1e-5f) << "class " << c.klasse << " at " << c.rpm;
  }
}

TEST_F(Drivetrain, NeutralPassesNothingAndTheEngineRevsAgainstItsFriction) {
  car.gear = 0;
  car.clutch = 1.0f;
  car.rpm = 3000.0f;
  car.throttle = 1.0f;
  set_driven_spin(50.0f);
  const float te = torque_at(&car, 3000.0f, 1.0f);
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_EQ(car.clutch, 0.0f);
  EXPECT_EQ(w.wheel_torque, 0.0f);
  EXPECT_NEAR(car.rpm, 3000.0f + 0.01f * te / car.engine_inertia * 9.55f, 0.01f);
  // Off the throttle only the friction slows it.
  car.throttle = 0.0f;
  const float before = car.rpm;
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_NEAR(car.rpm, before + 0.01f * torque_at(&car, before, 0.0f) / car.engine_inertia * 9.55f, 0.01f);
  EXPECT_LT(car.rpm, before);
  coupling_factors(&car, &w);
  for (float k : w.coupling) EXPECT_EQ(k, 1.0f);
}

TEST_F(Drivetrain, ClutchTargetsWhenStartingOff) {
  struct Case {
    float rpm, clutch, wheel_rpm, dt, expect;
  };
  const Case cases[] = {
      {3000, 0, 0, 1.0f / 24, 0.25f},  // target 0.25, reached in 1/24 s at 6 per second
      {3000, 0, 0, 0.02f, 0.12f},      // on the way
      {5800, 0, 0, 0.2f, 0.95f},       // target 0.95, not beyond
      {5800, 0, 0, 0.1f, 0.6f},
      {3000, 0.5f, 0, 0.01f, 0.44f},   // above the target it comes back down
      {1400, 0.7f, 0, 0.01f, 0.0f},    // low engine and wheel speed: open at once
      {3000, 0.5f, 2000, 0.05f, 0.8f}, // wheels fast enough: target 1
  };
  for (const Case& c : cases) {
    car.rpm = c.rpm;
    car.clutch = c.clutch;
    car.throttle = 0.0f;
    car.gear = 1;
    car.shift_hold = 0.0f;
    set_driven_spin(c.wheel_rpm > 0 ? spin_for(c.wheel_rpm, 1) : 0.0f);
    drivetrain_step(&car, &w, c.dt);
    EXPECT_NEAR(car.clutch, c.expect, 1e-5f) << c.rpm << " rpm, clutch " << c.clutch;
  }
}

TEST_F(Drivetrain, HoldTimersAfterUpAndDownShifts) {
  // Wheels as fast as 6200 rpm in 3rd while in 2nd: up-shift, and the next
  // step (6200 rpm in 3rd) another one.
  car.gear = 2;
  car.rpm = 6200.0f;
  car.clutch = 1.0f;
  set_driven_spin(spin_for(6200.0f, 3));
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_EQ(car.gear, 3);
  EXPECT_EQ(car.shift_hold, -1.5f);
  EXPECT_EQ(car.clutch, 0.0f);
  EXPECT_NEAR(car.shift_timer, 0.2f - 0.02f, 1e-6f);  // set, then run down at twice the time
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_EQ(car.gear, 4) << "a further up-shift may follow at once";
  // Now the wheels are slow: a down-shift would pay, but not within 1.5 s of the up-shift.
  set_driven_spin(spin_for(1200.0f, 4));
  int steps = 0;
  while (car.gear == 4 && steps < 300) {
    drivetrain_step(&car, &w, 0.01f);
    steps++;
  }
  EXPECT_EQ(car.gear, 3);
  EXPECT_GE(steps, 150);
  EXPECT_LE(steps, 152);
  EXPECT_EQ(car.shift_hold, 0.5f);
  // After the down-shift no up-shift for 0.5 s, even with fast wheels.
  set_driven_spin(spin_for(6200.0f, 3));
  steps = 0;
  while (car.gear == 3 && steps < 300) {
    drivetrain_step(&car, &w, 0.01f);
    steps++;
  }
  EXPECT_EQ(car.gear, 4);
  EXPECT_GE(steps, 50);
  EXPECT_LE(steps, 52);
}

TEST_F(Drivetrain, SpeedLimiterFadesTheThrottleAroundTheLimit) {
  struct Case {
    float kmh, factor;
  };
  const Case cases[] = {{106.9f, 1.0f}, {107.0f, 1.0f}, {108.0f, 0.5f}, {108.5f, 0.25f}, {109.0f, 0.0f}, {130.0f, 0.0f}};
  for (const Case& c : cases) {
    car.speed_limit = 30.0f;  // 108 km/h
    car.speed = c.kmh / 3.6f;
    car.gear = 1;
    car.rpm = 3000.0f;
    car.throttle = 0.8f;
    drivetrain_step(&car, &w, 0.01f);
    EXPECT_NEAR(car.throttle_eff, 0.8f * c.factor, 2e-4f) << c.kmh << " km/h";
  }
  car.speed_limit = 0.0f;  // no limit
  car.speed = 100.0f;
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_NEAR(car.throttle_eff, 0.8f, 1e-6f);
}

TEST_F(Drivetrain, ReverseIsNeverLeftByTheGearbox) {
  const float spins[] = {0.0f, -20.0f, -200.0f, 200.0f};
  for (float spin : spins) {
    car.gear = -1;
    car.rpm = 4000.0f;
    car.throttle = 1.0f;
    set_driven_spin(spin);
    for (int s = 0; s < 300; s++) drivetrain_step(&car, &w, 0.01f);
    EXPECT_EQ(car.gear, -1) << spin;
  }
  EXPECT_EQ(gear_ratio_of(&car, -1), car.gear_ratio[0]);
}

TEST_F(Drivetrain, GearIndicesStayInsideTheTables) {
  // A car file with no forward gear, or a damaged count: nothing is read
  // outside the eight ratios and such a car does not drive.
  const int counts[] = {0, -5};
  for (int count : counts) {
    car.gear_count = int16_t(count);
    car.gear = 1;
    car.rpm = 5000.0f;
    car.clutch = 1.0f;
    car.throttle = 1.0f;
    set_driven_spin(0.0f);
    for (int s = 0; s < 100; s++) {
      drivetrain_step(&car, &w, 0.01f);
      ASSERT_EQ(w.wheel_torque, 0.0f) << count;
    }
    EXPECT_EQ(car.gear, 1);
    EXPECT_TRUE(std::isfinite(car.rpm));
  }
  car.gear_count = 5;
  EXPECT_EQ(gear_ratio_of(&car, 6), 0.0f);   // beyond the car's gears
  EXPECT_EQ(gear_ratio_of(&car, 7), 0.0f);   // beyond the table
  EXPECT_EQ(gear_ratio_of(&car, -2), 0.0f);
  EXPECT_EQ(gear_ratio_of(&car, 5), car.gear_ratio[6]);
  // A gear set beyond the count drives nothing either.
  car.gear = 6;
  car.clutch = 1.0f;
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_EQ(w.wheel_torque, 0.0f);
}

TEST_F(Drivetrain, NoTimeOrNoEngineInertiaKeepsTheEngineSpeed) {
  struct Case {
    float dt, inertia;
  };
  const Case cases[] = {{0.0f, -1.0f}, {0.01f, 0.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    make_car(&car, &spec);
    if (c.inertia >= 0.0f) car.engine_inertia = c.inertia;
    car.gear = 2;
    car.rpm = 3000.0f;
    car.clutch = 0.5f;
    car.throttle = 1.0f;
    set_driven_spin(spin_for(2000.0f, 2));
    drivetrain_step(&car, &w, c.dt);
    EXPECT_EQ(car.rpm, 3000.0f) << c.dt << " " << c.inertia;
    EXPECT_EQ(w.wheel_torque, 0.0f);
  }
  // A torque table with no positive entry: no torque, no capacity, no inertia.
  for (float& v : spec.NmKurve) v = 0.0f;
  make_car(&car, &spec);
  EXPECT_EQ(car.engine_inertia, 0.0f);
  car.rpm = 3000.0f;
  car.throttle = 1.0f;
  drivetrain_step(&car, &w, 0.01f);
  EXPECT_EQ(car.rpm, 3000.0f);
  EXPECT_EQ(w.wheel_torque, 0.0f);
}

TEST_F(Drivetrain, WheelStatesOfDrivenWheelsHoldTheGearAndALockOpensTheClutch) {
  struct Case {
    int wheel;
    uint8_t state;
    bool shifts, clutch_open;
  };
  const Case cases[] = {
      {0, 0, true, false},  // all rolling: the up-shift happens
      {0, 1, false, false}, // a driven wheel spins: gear held
      {1, 2, false, true},  // a driven wheel locked: gear held, clutch open
      {2, 2, true, false},  // the rear wheels are not driven (front-wheel drive)
  };
  for (const Case& c : cases) {
    make_car(&car, &spec);
    car.gear = 2;
    car.rpm = 6200.0f;
    car.clutch = 1.0f;
    car.throttle = 1.0f;
    set_driven_spin(spin_for(6200.0f, 2));
    car.wheel_state[c.wheel] = c.state;
    drivetrain_step(&car, &w, 0.001f);
    EXPECT_EQ(car.gear, c.shifts ? 3 : 2) << c.wheel << " state " << int(c.state);
    if (c.clutch_open) {
      // Opened to 0, then one step (6 per second) back toward closing.
      EXPECT_NEAR(car.clutch, 0.006f, 1e-6f) << c.wheel;
    }
  }
}

TEST_F(Drivetrain, TorqueSplitCouplingAndTractionControl) {
  car.wheel_load[0] = 3000.0f;
  car.wheel_load[1] = 1000.0f;
  car.wheel_load[2] = 2000.0f;
  car.wheel_load[3] = 2000.0f;
  struct Case {
    int16_t drive;
    float lock;
    float expect[4];
  };
  const float wa = 3001.0f / 4002.0f, wb = 1001.0f / 4002.0f;
  const Case cases[] = {
      {1, 0.0f, {500, 500, 0, 0}},                       // open front differential: even
      {1, 1.0f, {1000 * wa, 1000 * wb, 0, 0}},           // locked: by wheel load
      {0, 0.5f, {0, 0, 500, 500}},                       // rear drive, equal loads
      {2, 0.0f, {200, 200, 300, 300}},                   // four-wheel drive 40 / 60
      {7, 0.0f, {0, 0, 500, 500}},                       // any other value drives the rear
  };
  for (const Case& c : cases) {
    car.drive_type = c.drive;
    car.diff_lock = c.lock;
    w.wheel_torque = 1000.0f;
    split_drive_torque(&car, &w);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(w.drive_torque[i], c.expect[i], 1e-3f) << c.drive << " wheel " << i;
  }

  // Coupling: the engine's inertia through the gearbox, shared by the driven wheels.
  car.drive_type = 1;
  car.gear = 2;
  car.clutch = 0.5f;
  coupling_factors(&car, &w);
  const float ratio = gear_ratio_of(&car, 2);
  const float k = 1.0f / (ratio * ratio * car.engine_inertia * 0.5f * 0.5f + 1.0f);
  EXPECT_NEAR(w.coupling[0], k, 1e-6f);
  EXPECT_NEAR(w.coupling[1], k, 1e-6f);
  EXPECT_EQ(w.coupling[2], 1.0f);
  car.drive_type = 7;  // not coupled at all
  coupling_factors(&car, &w);
  for (float c : w.coupling) EXPECT_EQ(c, 1.0f);

  // Traction control only for autopilot cars: drive force at most 2.4 x the
  // larger front budget (front-wheel drive).
  car.drive_type = 1;
  const float r = 0.1f * car.wheel_radius;
  w.friction_left[0] = 1000.0f;
  w.friction_left[1] = 1500.0f;
  w.friction_left[2] = w.friction_left[3] = 9000.0f;
  w.wheel_torque = 10000.0f * r;
  traction_control(&car, &w);
  EXPECT_NEAR(w.wheel_torque, 10000.0f * r, 1e-3f);
  car.flags |= CarAutopilot;
  traction_control(&car, &w);
  EXPECT_NEAR(w.wheel_torque, 3600.0f * r, 1e-3f);
  w.wheel_torque = -10000.0f * r;
  traction_control(&car, &w);
  EXPECT_NEAR(w.wheel_torque, -3600.0f * r, 1e-3f);
}

TEST_F(Drivetrain, LockUpOnlyWithTheClutchFullyClosed) {
  car.gear = 3;
  set_driven_spin(spin_for(2500.0f, 3));
  car.rpm = 3100.0f;
  car.clutch = 0.99f;
  engine_lock_up(&car);
  EXPECT_EQ(car.rpm, 3100.0f);
  car.clutch = 1.0f;
  engine_lock_up(&car);
  EXPECT_NEAR(car.rpm, 2500.0f, 0.5f);
}

}  // namespace
