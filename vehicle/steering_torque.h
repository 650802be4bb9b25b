// The torque the driver feels at the steering wheel: the front tyres'
// aligning torque, a centring spring, a damper and a soft lock at the end of
// the wheel's travel. Torques in N m at the steering wheel, positive when they
// would turn the wheel to the right (the sign of steer).
#pragma once

struct CarState;

// What the experimenter sets, each a share of the built-in strength
// (1 = as built; 0 = none).
struct SteeringFeel {
  float centring;   // centring spring
  float damper;     // damper
  float soft_lock;  // soft lock near the end of the wheel's travel
};

// The parts of one frame's torque and their sum, N m.
struct SteeringTorque {
  float tyres;      // front tyres' lateral forces times their trail
  float spring;     // centring spring
  float damper;     // damper against the steering's motion
  float soft_lock;  // soft lock near either end of the wheel's travel
  float total;
};

// Torque at which the force-feedback level is 1 at a strength of 100 %.
const float FullScaleTorque = 5.0f;  // N m

// The torque of the car's state after a step. steer_rate is how fast the
// road wheels turn (rad/s, positive to the right: steering_rate); hand_wheel
// is the wheel's position, -1 (full left) ... 1 (full right). Depends on
// rates only, never on the frame length.
SteeringTorque steering_torque(const CarState& car, float steer_rate, float hand_wheel, const SteeringFeel& feel);

// Road-wheel steering rate, rad/s, from the steer angle before and after a
// step of dt seconds; 0 for dt <= 0.
float steering_rate(float steer_before, float steer_after, float dt);
