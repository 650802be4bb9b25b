// Suspension: wheel mount offsets, spring lengths with the bump-stop lift,
// spring, damper and anti-roll forces, wheel loads and wheel tilt.
#pragma once

struct CarState;
struct WheelStep;

// Wheel i's mount in body coordinates: (X, -wheel_radius, Z) with X negative
// for the left wheels.
void wheel_mount_body(const CarState* car, int wheel, float out[3]);
// The same turned into world axes (an offset from pos).
void wheel_mount_offset(const CarState* car, int wheel, float out[3]);
// Fills the four mount offsets of this step's orientation into w->mount.
void wheel_mounts(const CarState* car, WheelStep* w);

// From the contact points in w->contact: spring lengths, the bump-stop lift,
// the suspension forces applied for dt, the wheel loads, contact_point and
// wheel_tilt.
void suspension_step(CarState* car, WheelStep* w, float dt);
