// One physics step of one car: air drag, integration, collisions, ground
// contact, suspension, drivetrain, steering, tyres and the step's outputs.
#pragma once

struct CarState;

// Advances car by dt seconds (the frame time, at most 0.2; 0 allowed). Called
// for every car in use, slot 0 first, after all controls of the frame are set.
void step_car(CarState* car, float dt);
