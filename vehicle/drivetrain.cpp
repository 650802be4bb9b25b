// The drivetrain of one step. Engine speeds in rpm, torques in N m, wheel
// spins in rad/s. The engine's torque curve is tabulated every rpm_step rpm
// and already raised by the friction torque, so at full throttle the net
// torque is the car file's curve.
#include "vehicle/drivetrain.h"

#include <cmath>

#include "common/vecmath.h"
#include "vehicle/car_state.h"
#include "vehicle/wheel_step.h"

// rpm -> rad/s (pi / 30) and rad/s -> rpm (about 60 / 2 pi).
static const float RpmToRadPerSecond = 0.10471204f;
static const float RadPerSecondToRpm = 9.55f;
// Below this engine and wheel speed (rpm) the clutch stays open.
static const float ClutchBiteRpm = 1500.0f;
// Clutch travel per second.
static const float ClutchRate = 6.0f;
// Throttle lift after an automatic gear change, s (the timer runs at half speed).
static const float AutoShiftLift = 0.2f;
// Hold timers: no up-shift for 0.5 s after a down-shift (positive values), no
// down-shift for 1.5 s after an up-shift (negative values).
static const float HoldAfterDownShift = 0.5f;
static const float HoldAfterUpShift = -1.5f;

float torque_at(const CarState* car, float rpm, float throttle) {
  if (!(rpm >= 0.0f)) return 0.0f;  // negative (or not a number): no torque
  float table = 0.0f;
  const float x = car->rpm_step > 0.0f ? rpm / car->rpm_step : 15.0f;
  if (x < 15.0f) {
    const int i = int(x);  // x is in [0, 15) here
    table = car->torque_curve[i] + (x - float(i)) * (car->torque_curve[i + 1] - car->torque_curve[i]);
  }
  return table * throttle - rpm * RpmToRadPerSecond * car->engine_friction;
}

float gear_ratio_of(const CarState* car, int gear) {
  // A car file may declare no forward gear (or its count may be damaged):
  // gears outside -1 ... min(gear_count, 6) have no ratio and read no table entry.
  if (gear < -1 || gear > 6 || (gear >= 1 && gear > car->gear_count)) return 0.0f;
  return car->gear_ratio[gear + 1];
}

bool wheel_is_driven(const CarState* car, int wheel) {
  if (car->drive_type == 1) return wheel < 2;
  if (car->drive_type == 2) return true;
  return wheel >= 2;
}

float driven_wheel_spin(const CarState* car) {
  float sum = 0.0f;
  int n = 0;
  for (int i = 0; i < 4; i++) {
    if (!wheel_is_driven(car, i)) continue;
    sum += car->wheel_spin[i];
    n++;
  }
  return sum / float(n);
}

// Raises the throttle input toward idle below the idle speed: full throttle
// 1400 rpm below it.
static void idle_governor(CarState* car) {
  float m = (car->idle_rpm - car->rpm) * 0.0007142857f;
  if (m < 0.0f) m = 0.0f;
  if (m > 1.0f) m = 1.0f;
  if (m > car->throttle) car->throttle = m;
}

static void run_hold_timer(CarState* car, float dt) {
  if (car->shift_hold > 0.0f) {
    car->shift_hold -= dt;
    if (car->shift_hold < 0.0f) car->shift_hold = 0.0f;
  } else if (car->shift_hold < 0.0f) {
    car->shift_hold += dt;
    if (car->shift_hold > 0.0f) car->shift_hold = 0.0f;
  }
}

// Wheel torque at full throttle in gear g for driven wheel speed wheel_rpm
// (the wheels' speed in rpm before the gearbox).
static float full_throttle_wheel_torque(const CarState* car, int g, float wheel_rpm) {
  const float ratio = gear_ratio_of(car, g);
  return torque_at(car, wheel_rpm * ratio, 1.0f) * ratio;
}

static void shift(CarState* car, int gear, float hold) {
  car->gear = int16_t(gear);
  car->shift_hold = hold;
  car->clutch = 0.0f;
  car->shift_timer = AutoShiftLift;
}

// Every car shifts by itself in the forward gears: a gear is left when the
// neighbouring gear would give more than 1 / 0.9 times the wheel torque at full
// throttle. Reverse and neutral are never left.
static void automatic_gearbox(CarState* car, float wheel_rpm) {
  if (car->gear < 1) return;
  const float here = full_throttle_wheel_torque(car, car->gear, wheel_rpm);
  if (car->gear >= 2 && car->shift_hold >= 0.0f &&
      here < 0.9f * full_throttle_wheel_torque(car, car->gear - 1, wheel_rpm)) {
    shift(car, car->gear - 1, HoldAfterDownShift);
  }
  // Tested with the gear as it is now; a down-shift just now blocks it by its hold.
  if (car->gear < car->gear_count && car->shift_hold <= 0.0f &&
      full_throttle_wheel_torque(car, car->gear, wheel_rpm) <
          0.9f * full_throttle_wheel_torque(car, car->gear + 1, wheel_rpm)) {
    shift(car, car->gear + 1, HoldAfterUpShift);
  }
}

// The clutch target: open at low engine and wheel speeds; biting
// progressively as the driver revs the engine from 2000 rpm when starting off
// (0.95 at 5800 rpm); closed otherwise. The clutch travels 6 per second.
static void clutch_step(CarState* car, float wheel_rpm_in_gear, float dt) {
  if (car->gear == 0) {
    car->clutch = 0.0f;
    return;
  }
  if (car->rpm < 100.0f) car->rpm = 100.0f;
  float target = 1.0f;
  const float v = car->gear < 0 ? -wheel_rpm_in_gear : wheel_rpm_in_gear;
  if (car->rpm < ClutchBiteRpm && wheel_rpm_in_gear < ClutchBiteRpm) {
    car->clutch = 0.0f;
    target = 0.0f;
  } else if (car->clutch < 1.0f && wheel_rpm_in_gear < ClutchBiteRpm && car->rpm > v) {
    float e = (v - ClutchBiteRpm) / ClutchBiteRpm;
    if (e < 0.0f) e = 0.0f;
    float d = (car->rpm - 2000.0f) * 0.00025f;
    if (d < 0.0f) d = 0.0f;
    target = e + d < 0.95f ? e + d : 0.95f;
  }
  const float travel = ClutchRate * dt;
  if (car->clutch < target) {
    car->clutch = car->clutch + travel < target ? car->clutch + travel : target;
  } else if (car->clutch > target) {
    car->clutch = car->clutch - travel > target ? car->clutch - travel : target;
  }
}

// Throttle lift while the clutch re-engages after a gear change. Returns the
// throttle of this step.
static float shift_lift(CarState* car, float throttle, float dt) {
  if (car->gear <= 1 || car->clutch >= 0.6f || car->rpm <= 1000.0f) {
    car->shift_timer = 0.0f;
  } else if (car->shift_timer > 0.0f) {
    car->clutch = 0.0f;
    throttle = 0.0f;
  }
  if (car->shift_timer > 0.0f) car->shift_timer -= 2.0f * dt;
  return throttle;
}

// Fades the throttle from full at 1 km/h below speed_limit to none at 1 km/h above.
static float speed_limiter(const CarState* car, float throttle) {
  if (car->speed_limit <= 0.0f) return throttle;
  const float over = (car->speed - car->speed_limit) * 3.6f;  // km/h above the limit
  if (over > -1.0f) throttle *= 1.0f - ((over < 1.0f ? over : 1.0f) + 1.0f) * 0.5f;
  return throttle;
}

// Engine load meter for the engine sound: rises with throttle above 1800 rpm,
// decays toward -0.1 at 1.2 per second; kept in 0 ... 1.
static void engine_load_meter(CarState* car, float dt) {
  if (car->rpm > 1800.0f)
    car->engine_load += dt * (car->throttle_eff + 1.0f) * 0.5f * (car->rpm - 1200.0f) * 0.0013333333f;
  car->engine_load -= dt * (car->engine_load + 0.1f) * 1.2f;
  if (car->engine_load < 0.0f) car->engine_load = 0.0f;
  if (car->engine_load > 1.0f) car->engine_load = 1.0f;
}

void drivetrain_step(CarState* car, WheelStep* w, float dt) {
  idle_governor(car);

  const float wheel_rpm = driven_wheel_spin(car) * RadPerSecondToRpm;
  const float in_gear = wheel_rpm * gear_ratio_of(car, car->gear);  // n_w
  w->engine_wheel_rpm = in_gear;

  run_hold_timer(car, dt);

  // A locked driven wheel opens the clutch; a driven wheel that spins or
  // locks holds the gear.
  bool hold_gear = false;
  for (int i = 0; i < 4; i++) {
    if (!wheel_is_driven(car, i)) continue;
    if (car->wheel_state[i] == 2) car->clutch = 0.0f;
    if (car->wheel_state[i] != 0) hold_gear = true;
  }
  if (!hold_gear) automatic_gearbox(car, wheel_rpm);

  clutch_step(car, in_gear, dt);
  float throttle = shift_lift(car, car->throttle, dt);
  throttle = speed_limiter(car, throttle);
  car->throttle_eff = throttle;
  engine_load_meter(car, dt);

  // Torque balance. The clutch passes at most its capacity; less when less
  // brings the engine to the wheels' speed within this step. Without a time
  // step or with an engine of no inertia (a car with no torque table) there is
  // no balance: nothing passes and the engine speed stays.
  const float engine = torque_at(car, car->rpm, throttle);
  float clutch_torque = 0.0f;
  if (dt > 0.0f && car->engine_inertia > 0.0f) {
    const float capacity = car->clutch_capacity * car->clutch;
    const float needed = engine + (car->rpm - in_gear) * RpmToRadPerSecond / dt * car->engine_inertia;
    clutch_torque = needed < 0.0f ? -capacity : capacity;
    if (std::fabs(needed) < std::fabs(clutch_torque)) clutch_torque = needed;
    car->rpm += dt * (engine - clutch_torque) / car->engine_inertia * RadPerSecondToRpm;
  }
  w->wheel_torque = clutch_torque * gear_ratio_of(car, car->gear);
}

void coupling_factors(const CarState* car, WheelStep* w) {
  const float ratio = gear_ratio_of(car, car->gear);
  const float per_wheel = car->drive_type == 2 ? 0.25f : 0.5f;
  const float f = std::fabs(ratio * ratio * car->engine_inertia * per_wheel);
  for (int i = 0; i < 4; i++) {
    bool coupled = false;
    if (car->gear != 0) {
      if (car->drive_type == 2) coupled = true;
      else if (car->drive_type == 1) coupled = i < 2;
      else if (car->drive_type == 0) coupled = i >= 2;
    }
    w->coupling[i] = coupled ? 1.0f / (f * car->clutch + 1.0f) : 1.0f;
  }
}

void traction_control(const CarState* car, WheelStep* w) {
  if (!(car->flags & CarAutopilot)) return;
  const float r = MetresPerUnit * car->wheel_radius;  // m
  if (r == 0.0f) return;
  const float force = w->wheel_torque / r;
  const float* e = w->friction_left;
  float limit;
  if (car->drive_type == 1) {
    limit = 2.4f * std::fmax(e[0], e[1]);
  } else if (car->drive_type == 2) {
    limit = 1.2f * std::fmax(std::fmax(e[0], e[1]), std::fmax(e[2], e[3]));
  } else {
    limit = 2.4f * std::fmax(e[2], e[3]);
  }
  if (std::fabs(force) > limit) w->wheel_torque = (force < 0.0f ? -limit : limit) * r;
}

// Shares of a wheel pair: an open differential splits evenly, a locked one
// by wheel load; diff_lock blends the two.
static void pair_split(const CarState* car, int a, float torque, float out[4]) {
  const float s = car->diff_lock;
  const float half = (1.0f - s) * 0.5f;
  const float wa = car->wheel_load[a] + 1.0f, wb = car->wheel_load[a + 1] + 1.0f;
  out[a] = torque * (half + s * wa / (wa + wb));
  out[a + 1] = torque * (half + s * wb / (wa + wb));
}

void split_drive_torque(const CarState* car, WheelStep* w) {
  for (int i = 0; i < 4; i++) w->drive_torque[i] = 0.0f;
  if (car->drive_type == 1) {
    pair_split(car, 0, w->wheel_torque, w->drive_torque);
  } else if (car->drive_type == 2) {
    // Four-wheel drive: 40 % to the front axle, 60 % to the rear.
    pair_split(car, 0, 0.4f * w->wheel_torque, w->drive_torque);
    pair_split(car, 2, 0.6f * w->wheel_torque, w->drive_torque);
  } else {
    pair_split(car, 2, w->wheel_torque, w->drive_torque);
  }
}

void engine_lock_up(CarState* car) {
  if (car->clutch != 1.0f || car->gear == 0) return;
  car->rpm = driven_wheel_spin(car) * RadPerSecondToRpm * gear_ratio_of(car, car->gear) * car->clutch +
             (1.0f - car->clutch) * car->rpm;
}
