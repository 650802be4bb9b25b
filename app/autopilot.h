// The lead car's autopilot (profile lookups, look-ahead, speed control and
// steering), the automatic follow of the driver's car, and the start hold of
// a drive. Distances are world units (dm), speeds m/s, angles rad.
#pragma once
#include <cstdint>

struct CarState;
struct Profile;

// Share of a car's grip the autopilot plans to use for cornering (0.5 in a drive).
extern float LateralGripFactor;
// 0 until the first simulation step of the drive has released the cars.
extern int32_t StartPhase;

// Run reset: every car in use is held braked in neutral until the start release.
void reset_driving_task();
// On the first simulation step only: every car leaves its start hold in first gear.
void release_start();

// Walks the profile's cursor to the entry in force at track distance d (dm)
// and returns that entry's index, -1 for an empty profile. The walk moves at
// most one step per entry, so profiles whose positions do not ascend end at
// the entry reached.
int32_t profile_entry_at(Profile* profile, float d);
// The car's target speed and lateral offset from the speed and lane profiles
// at its track distance; an empty profile leaves its target as it is.
void lookup_profiles(CarState* car);

// The controls of an autopilot car for a step of dt seconds.
void drive_autopilot(CarState* car, float dt);
// The parts of one autopilot step, in the order drive_autopilot runs them.
// Look-ahead: LookBrake and LookLimit from the curves ahead along the driving line.
void look_ahead(CarState* car);
// Steering target toward TargetLateral; the aim moves for dt seconds.
void steer_autopilot(CarState* car, float dt);
// Throttle, brake and clutch toward CruiseSpeed and the look-ahead's limits.
void control_speed(CarState* car);

// Automatic follow of the driver's car (slot 0) behind the lead car (slot 1):
// the speed limit and an extra brake hold the gap at the car's length plus
// AutoDist. Does nothing unless LeadCarOn and AutoFollow and a lead car exists.
void follow_lead_car(CarState* car);
