// The driver controls: once per frame the controller state becomes the
// driver's car's steering target, throttle, brake and gear.
#pragma once
#include <cstdint>

struct CarState;

// Drives car from Controller: counter-steer help, the shaped steering input
// (sign(x) |x|^progression x ratio, the [Lenkung] settings) limited by speed
// for the keyboard and softened by speed for the wheel, gear changes on the
// release of Left Shift (up) and Left Ctrl (down), squared pedals, the brake
// held while the car is in its start hold.
void apply_driver_controls(CarState* car, float ratio, float progression);
