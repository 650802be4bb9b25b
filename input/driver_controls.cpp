// The driver's car's controls from the controller state. Car axes: orient's
// columns are right, up and forward; steering angles are radians, positive to
// the right; the mount positions are world units (0.1 m).
#include "input/driver_controls.h"

#include "common/vecmath.h"
#include "input/controllers.h"
#include "vehicle/car_state.h"
#include "vehicle/steering.h"
#include "common/det_math.h"

#include <cmath>

namespace {

// Counter-steer help grows with the sliding speed of the front axle and is
// full at 1 / 0.12004802 = 8.33 m/s (30 km/h).
const float CounterSteerGain = 0.12004802f;
// Wheel steering halves at |vel| = 30 m/s: target / (1 + (|vel| / 30)^2).
const float WheelSoftening = 30.0f;  // m/s
// Throttle lift after a gear change, s.
const float ShiftTime = 0.5f;

float clamp01(float x) { return !(x > 0.0f) ? 0.0f : x > 1.0f ? 1.0f : x; }  // NaN -> 0

// One gear up or down; the clutch opens and the throttle lifts for a moment.
void shift(CarState* car, int step) {
  car->gear = int16_t(car->gear + step);
  car->shift_timer = ShiftTime;
  car->clutch = 0.0f;
}

// The counter-steer help: the angle between the car's heading and the
// direction the front axle actually moves (positive when it moves to the
// right), plus a yaw-rate term, weighted by how fast the axle moves. Both rad.
struct CounterSteer {
  float angle;
  float yaw_term;
};

CounterSteer counter_steer(const CarState* car, const float right[3], const float up[3], const float forward[3],
                           float wheelbase, float vf) {
  float yaw_rate = car->ang_vel[1];  // rad/s
  float cs = 0.0f, yawterm = 0.0f;
  float u[3];
  for (int i = 0; i < 3; i++) u[i] = 0.5f * (car->contact_vel[0][i] + car->contact_vel[1][i]);
  float along_up = vec3_dot(u, up);
  for (int i = 0; i < 3; i++) u[i] -= along_up * up[i];
  float m = std::sqrt(vec3_dot(u, u));
  if (m > 0.1f) {
    float n[3] = {u[0] / m, u[1] / m, u[2] / m};
    float cosang = vec3_dot(n, forward);
    if (cosang > 0.0f) {
      float ang = det_acosf(std::fmin(cosang, 1.0f));
      if (vec3_dot(n, right) < 0.0f) ang = -ang;
      if (vf > 1.0f) {
        yawterm = 0.1f * wheelbase * -yaw_rate / vf;
        ang += 2.0f * yawterm;
      }
      float k = std::fmin(m * CounterSteerGain, 1.0f);
      cs = k * ang;
      yawterm = k * yawterm;
    }
  }
  return CounterSteer{cs, yawterm};
}

// The steering target from the shaped wheel or key input: limited by speed
// for the keys, softened by speed for the wheel, never beyond MaxSteer.
void set_steering_target(CarState* car, const CounterSteer& help, float ratio, float progression, float wheelbase,
                         float vf) {
  const float cs = help.angle, yawterm = help.yaw_term;
  // Shaped input: progression bends the wheel's travel, ratio scales it.
  float axis = Controller.SteerAxis;
  float sign = axis > 0.0f ? 1.0f : axis < 0.0f ? -1.0f : 0.0f;
  float s = sign * det_powf(std::fabs(axis), progression) * ratio;

  if (Controller.InputMode == INPUT_MODE_KEYBOARD || Controller.InputMode == 1) {
    // Keys give full swings: the angle is limited to what the tyres can use
    // at this speed (twice the Ackermann angle of the cornering radius at full
    // grip, plus 0.3 rad), or to the counter-steer angle when steering into
    // the slide.
    float limit;
    if (vf < 0.0f) {
      limit = MaxSteer;
    } else {
      float r = std::fmax(car->speed * car->speed / (Gravity * car->grip), 0.01f);  // m
      limit = 2.0f * det_atanf(0.1f * wheelbase / r) + 0.3f;
      if (cs * s > 0.0f && std::fabs(cs) > limit) limit = std::fabs(cs);
      limit = std::fmin(limit, MaxSteer);
    }
    car->steer_target = s * limit + 0.5f * yawterm;
  } else if (Controller.InputMode == INPUT_MODE_CONTROLLER) {
    float e = std::sqrt(vec3_dot(car->vel, car->vel)) / WheelSoftening;
    car->steer_target = (0.3f * s + 0.6f * s * std::fabs(s)) / (e * e + 1.0f);
  }
  if (car->steer_target > MaxSteer) car->steer_target = MaxSteer;
  if (car->steer_target < -MaxSteer) car->steer_target = -MaxSteer;
  if (!(car->steer_target == car->steer_target)) car->steer_target = 0.0f;  // NaN from absurd settings
}

// Gear changes on the release of Left Shift (up) and Left Ctrl (down), not
// while the car is held at the start.
void gear_keys(CarState* car) {
  if (car->flags & CarStartHold) return;
  uint32_t released = keys_released();
  if ((released & KEY_FLAG_SHIFT) && car->gear < car->gear_count) shift(car, +1);
  if ((released & KEY_FLAG_CTRL) && car->gear > -1) shift(car, -1);
}

// Squared pedals give fine control near rest; the start hold keeps the brake on.
void pedals(CarState* car) {
  float a = clamp01(Controller.AccelAxis);
  float b = clamp01(Controller.BrakeAxis);
  car->throttle = a * a;
  car->brake = (car->flags & CarStartHold) ? 1.0f : b * b;
}

}  // namespace

void apply_driver_controls(CarState* car, float ratio, float progression) {
  car->flags &= ~CarAutopilot;  // the driver, not the autopilot, drives this frame

  float right[3], up[3], forward[3];
  mat3_column(car->orient, 0, right);
  mat3_column(car->orient, 1, up);
  mat3_column(car->orient, 2, forward);
  float wheelbase = car->mount_front[2] - car->mount_rear[2];  // world units
  float vf = vec3_dot(car->vel, forward);                       // m/s along the car

  const CounterSteer help = counter_steer(car, right, up, forward, wheelbase, vf);
  set_steering_target(car, help, ratio, progression, wheelbase, vf);
  gear_keys(car);
  pedals(car);
}
