// The rigid-body operations every force and impulse of the vehicle model goes
// through, and the integration of a car's orientation over one step. Offsets
// are world-axis vectors from the car's pos in world units (0.1 m); velocities
// m/s; forces N; the body's angular velocity ang_vel is in rad/s about the
// car's own axes with its third component stored negated (see rigid_body.cpp).
#pragma once

struct CarState;

// One force acting on the body: where (world-axis offset from pos, world units)
// and how much (N, world axes).
struct ForceEntry {
  float offset[3];
  float force[3];
};

// A linear and angular velocity pair as the car stores them.
struct BodyMotion {
  float vel[3];      // m/s, world axes
  float ang_vel[3];  // rad/s, body axes, third component negated
};

// K such that the body's velocity at offset p is vel + K ang_vel (ang_vel as stored).
void point_velocity_matrix(const CarState* car, const float p[3], float k[9]);
// Velocity at offset p by the simplified rule of the hull points: the lever
// without the centre-of-gravity offset, its up part shortened to 0.8, and half
// the rotation.
void hull_point_velocity(const CarState* car, const float p[3], float out[3]);
// The turn a force of 1 N along direction d (world axes) at offset p gives
// the body over dt: apply_forces with that force adds f x out to ang_vel for
// a force of f N. For loops that apply forces of fixed directions and levers
// many times.
void angular_response(const CarState* car, const float p[3], const float d[3], float dt, float out[3]);
// Applies count forces for dt seconds to vel and ang_vel.
void apply_forces(CarState* car, const ForceEntry* entries, int count, float dt);
// The motion apply_forces would leave; the car is not changed.
BodyMotion predict_forces(const CarState* car, const ForceEntry* entries, int count, float dt);
// Velocity at offset p for the given motion instead of the car's own.
void state_point_velocity(const CarState* car, const float p[3], const BodyMotion& motion, float out[3]);
// Applies a velocity change dv (m/s) at offset p: mostly to vel, the part
// across the lever partly to the rotation.
void apply_velocity_change(CarState* car, const float p[3], const float dv[3]);

// Turns orient by the rotation of ang_vel over dt about the centre of gravity
// (pos moves so that the centre of gravity stays where it was). No
// re-orthonormalisation.
void integrate_orientation(CarState* car, float dt);
