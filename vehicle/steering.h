// Steering: the steering angle follows its target at a limited rate, and the
// two front wheels take their Ackermann angles from it.
#pragma once

struct CarState;

// Largest steering angle either way, rad.
const float MaxSteer = 0.8f;

// Moves steer toward steer_target over dt and sets steer_wheel.
void steering_step(CarState* car, float dt);
