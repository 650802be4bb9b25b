// Brake torques: the brake input shared between the axles in proportion to
// their grip-weighted loads.
#pragma once

struct CarState;
struct WheelStep;

// Fills w->brake_torque (N m per wheel) from brake, the loads and w->mu.
void brake_torques(const CarState* car, WheelStep* w);
