// One physics step of one car: air drag, integration, collisions, ground
// contact, suspension, drivetrain, steering, tyres and the step's outputs.
#pragma once

struct CarState;

// Advances car by dt seconds (at most MaxStepTime; 0 allowed). Called for
// every car in use, slot 0 first, after all controls of the step are set.
void step_car(CarState* car, float dt);

// Longest physics step, s. The engine, clutch and wheel speeds are balanced
// once per step; beyond this the balance overshoots and swings from step to
// step, so a longer frame is simulated in equal parts.
const float MaxStepTime = 0.05f;
// Number of equal steps for a frame of frame_time s: 1 up to MaxStepTime, else
// the fewest parts of at most MaxStepTime each (1 for 0, NaN or negative);
// *step is the length of one, s (frame_time itself for one part).
int step_parts(float frame_time, float* step);
