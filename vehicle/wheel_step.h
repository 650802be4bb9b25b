// Per-wheel working values of one physics step, shared by the sub-models of
// step_car and not kept in the car: friction, slip scales, mount offsets,
// velocity matrices, torques and the last sub-step's slips.
#pragma once

struct WheelStep {
  float slip_scale[4];       // S: tyre slip scale of the wheel's axle
  float mu[4];               // friction coefficient, surface factor included
  float dust_rate[4];        // dust emission factor of the ground under the wheel
  float contact[4][3];       // this step's contact point, world units
  float mount[4][3];         // mount offset M (X, -wheel_radius, Z), world axes, world units
  float vel_matrix[4][9];    // K: velocity at the mount = vel + K ang_vel
  float coupling[4];         // k: 1 / (wheel + engine inertia seen by the wheel)
  float drive_torque[4];     // N m at the wheel
  float brake_torque[4];     // N m at the wheel, opposing its spin
  float friction_left[4];    // N: friction left for driving after last step's lateral force
  float slip_sine[4];        // sine of the slip angle at the set-up (unsigned)
  float last_lat_speed[4];   // m/s, lateral speed of the last sub-step
  float last_slip[4];        // m/s, forward speed minus wheel surface speed of the last sub-step
  float wheel_torque;        // N m: clutch torque times the gear ratio, before the split
  float engine_wheel_rpm;    // rpm the driven wheels imply for the engine at the start of the step
};

// Axle share of the car's weight on wheel i: front_share for the front
// wheels, the rest for the rear wheels.
inline float axle_share(float front_share, int wheel) { return wheel < 2 ? front_share : 1.0f - front_share; }
