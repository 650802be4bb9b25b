// Tyre model: per-step set-up of each wheel, the 64 sub-steps of tyre forces,
// gravity and wheel spin, the wheel speeds after them, and the classification
// of each wheel (rolling, spinning, locked) with its skid intensity.
#pragma once
#include <cstdint>

struct CarState;
struct WheelStep;

// Sub-steps of the tyre model per physics step.
const int TyreSubSteps = 64;

// Wheel states.
const uint8_t WheelRolling = 0;
const uint8_t WheelSpinning = 1;
const uint8_t WheelLocked = 2;

// Wheel frames, velocity matrices, contact velocities, slip angles and the
// friction left for driving (needs w->mount, w->mu; after the steering).
void tyre_setup(CarState* car, WheelStep* w);
// The 64 sub-steps over dt: tyre forces within the friction circle, applied
// to the body, gravity, and the wheel spins under drive and brake torques.
void tyre_substeps(CarState* car, WheelStep* w, float dt);
// wheel_lat_speed and wheel_fwd_speed from the final velocities.
void wheel_speeds(CarState* car, const WheelStep* w);
// wheel_state and skid from the step's slips and forces.
void classify_wheels(CarState* car, const WheelStep* w);
