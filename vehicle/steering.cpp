// Steering rate and Ackermann wheel angles. Positive angles turn the car to
// the right (toward its lateral axis); angles in rad, rates in rad/s.
#include "vehicle/steering.h"

#include <cmath>

#include "vehicle/car_state.h"
#include "common/det_math.h"

// Turning away from the centre, rad/s; returning toward it goes twice as fast.
static const float SteerRate = 4.0f;

void steering_step(CarState* car, float dt) {
  // The rate is chosen once from the starting side: a step that crosses the
  // centre keeps the doubled return rate for the whole step.
  float rate = SteerRate * dt;
  if (car->steer > car->steer_target) {
    if (car->steer > 0.0f) rate *= 2.0f;
    car->steer -= rate;
    if (car->steer < car->steer_target) car->steer = car->steer_target;
  } else {
    if (car->steer < 0.0f) rate *= 2.0f;
    car->steer += rate;
    if (car->steer > car->steer_target) car->steer = car->steer_target;
  }
  if (car->steer > MaxSteer) car->steer = MaxSteer;
  if (car->steer < -MaxSteer) car->steer = -MaxSteer;

  // Ackermann geometry: both front wheels point at the same turn centre on the
  // rear axle's line, t the distance of that centre from the car's middle
  // (world units, positive to the right). The inner wheel turns further.
  const float wheelbase = car->mount_front[2] - car->mount_rear[2];
  const float half_track = car->mount_front[0];
  if (std::fabs(car->steer) > 0.0001f && wheelbase != 0.0f) {
    const float t = wheelbase / det_tanf(car->steer);
    car->steer_wheel[0] = det_atanf(wheelbase / (t + half_track));
    car->steer_wheel[1] = det_atanf(wheelbase / (t - half_track));
  } else {
    car->steer_wheel[0] = car->steer;
    car->steer_wheel[1] = car->steer;
  }
}
