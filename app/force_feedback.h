// Force feedback: once per frame the steering torque of the driver's car
// (vehicle/steering_torque.h) becomes a level of the wheel's full force,
// faded in after the start and after the wheel comes back, zero while the
// simulation is frozen or the wheel is away, sent to the wheel's force
// feedback when it has one and written to the --ffb-log file.
#pragma once
#include <cstdint>

#include "vehicle/steering_torque.h"

struct CarState;

// Config.ini [ForceFeedback], as read (app/config.cpp); shares in %.
struct ForceFeedbackSettings {
  bool enable;      // Enable: drive the wheel's force feedback when it has one (default 1)
  float strength;   // Strength: % of the device's full force at FullScaleTorque (default 50)
  bool invert;      // Invert: the device turns the other way for a positive level (default 0)
  float min_force;  // MinForce: % of full force added to any force, against a wheel's dead band (default 0)
  float damper;     // Damper: % of the built-in damper (default 100)
  float centring;   // CentringAtRest: % of the built-in centring spring (default 100)
  float soft_lock;  // SoftLock: % of the built-in soft lock (default 100)
};
extern ForceFeedbackSettings ForceFeedback;
// The defaults above.
ForceFeedbackSettings default_force_feedback_settings();

// One effect lasts this long unless the next frame renews it: a program that
// stops sending leaves the wheel slack after it.
const uint32_t ForceEffectLengthMs = 100;
// Forces fade in over this time after the start, after the wheel comes back,
// after the free camera and after a frame longer than the effect.
const uint32_t ForceFadeInMs = 1000;

// One frame's force: the level sent (-1 ... 1 of the full force, positive to
// the right unless inverted) and whether the torque asked for more than full.
struct ForceLevel {
  float level;
  bool clipped;
};
// The level of a torque (N m at the wheel, positive to the right) under the
// settings, times fade (0 ... 1).
ForceLevel force_level(float torque, const ForceFeedbackSettings& settings, float fade);

// What the last frame computed, for the HUD.
struct ForceFeedbackFrame {
  SteeringTorque torque;  // N m
  ForceLevel level;
};
extern ForceFeedbackFrame LastForceFeedback;

// Start of the drive: the wheel's force feedback when it has one and Enable
// is on (its own centring off), the start line, and the CSV file log_path
// (null: none). False when the file cannot be written (with a line).
bool start_force_feedback(const CarState& car, const char* log_path);
// Once per frame after the simulation step (or the free camera: frozen).
// hand_wheel: the steering axis, -1 ... 1; frame_time: the step the car took,
// s; frame_ms: the frame's duration.
void update_force_feedback(const CarState& car, float hand_wheel, float frame_time, uint32_t frame_ms, bool frozen);
// End of the drive: the wheel slack, the log closed, the share of clipped frames.
void stop_force_feedback();
