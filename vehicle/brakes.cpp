// Brake torques. At full brake the four wheels together can stop the car
// with 1.05 times its friction-limited force, shared by the axles in
// proportion to their grip-weighted wheel loads.
#include "vehicle/brakes.h"

#include "common/vecmath.h"
#include "vehicle/car_state.h"
#include "vehicle/wheel_step.h"

void brake_torques(const CarState* car, WheelStep* w) {
  const float* load = car->wheel_load;
  // A tenth of the car's weight times grip on each axle keeps the split
  // sensible when the wheels carry little load.
  const float base = car->mass * car->grip * 0.981f;
  const float front = base + w->mu[0] * load[0] + w->mu[1] * load[1];
  const float rear = base + w->mu[2] * load[2] + w->mu[3] * load[3];
  // Full-brake torque per wheel pair: friction force times wheel radius (m),
  // wheel_radius being in world units.
  const float q = car->mass * car->grip * Gravity * 1.05f * car->brake * car->wheel_radius * 0.05f;
  const float sum = front + rear;
  const float bf = sum != 0.0f ? q * front / sum : 0.0f;
  const float br = sum != 0.0f ? q * rear / sum : 0.0f;
  w->brake_torque[0] = w->brake_torque[1] = bf;
  w->brake_torque[2] = w->brake_torque[3] = br;
}
