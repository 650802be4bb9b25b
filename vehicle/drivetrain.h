// Engine, automatic gearbox, clutch and the drive torque at the wheels:
// torque curve with friction, idle governor, gear changes with hold timers,
// clutch targets, shift lift, speed limiter, engine load meter, the torque
// balance of engine and clutch, coupling factors, traction control for
// autopilot cars, the differential split and the engine lock-up.
#pragma once

struct CarState;
struct WheelStep;

// Engine torque in N m at engine speed rpm with throttle 0 ... 1: the curve
// scaled by the throttle less the friction torque; 0 for negative speeds.
float torque_at(const CarState* car, float rpm, float throttle);
// Overall ratio of gear g (-1 reverse, 0 neutral, 1 ... gear_count); 0 for a
// gear the car does not have, so such a gear drives nothing.
float gear_ratio_of(const CarState* car, int gear);
// True when wheel i is driven by the car's drive type (1 front, 2 all, else rear).
bool wheel_is_driven(const CarState* car, int wheel);
// Mean spin of the driven wheels, rad/s.
float driven_wheel_spin(const CarState* car);

// Before the tyres: idle governor, gearbox, clutch, shift lift, speed limiter,
// engine load, engine speed and the drive torque (w->wheel_torque).
void drivetrain_step(CarState* car, WheelStep* w, float dt);
// Per wheel k: the engine's inertia through the gearbox slows a driven wheel's
// spin changes in proportion to the clutch engagement.
void coupling_factors(const CarState* car, WheelStep* w);
// Autopilot cars only: the drive force is limited to what the tyres can take.
void traction_control(const CarState* car, WheelStep* w);
// Splits w->wheel_torque over the driven wheels (w->drive_torque).
void split_drive_torque(const CarState* car, WheelStep* w);
// After the tyre sub-steps: with the clutch fully closed the engine follows
// the driven wheels exactly.
void engine_lock_up(CarState* car);
