// The set-up values of a car, derived from its parameter set.
#pragma once

struct CarState;

// Derives the car's set-up values (geometry, suspension, mass, tyres, body
// box, engine and gearbox) from its parameter set, scale, slot and body mesh.
// Repeated after every live parameter edit; the motion state is untouched.
void apply_car_spec(CarState* car);
