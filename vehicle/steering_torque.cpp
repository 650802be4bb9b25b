// Steering torque from the tyre model. Each front tyre's lateral force
// (force_lat, N, along the wheel's lateral axis, positive to the right) acts
// at a trail behind the steering axis: the mechanical trail of the caster
// plus the tyre's pneumatic trail, the distance behind the contact centre at
// which the lateral force acts. The pneumatic trail shrinks as the tyre uses
// up its grip, so the torque peaks before the grip limit and falls past it:
// the wheel goes light when the front slides. A force to the right acting
// behind the axis turns the wheel to the left: the torque holds against the
// steering. Rolling backwards the tyre's trail lies in front of the contact
// centre (the caster's does not move), so in reverse the tyres centre less and
// near the grip limit pull the wheel further into the turn.
#include "vehicle/steering_torque.h"

#include <cmath>

#include "vehicle/car_state.h"
#include "vehicle/steering.h"

// Trails, m: the caster's trail behind the steering axis, and the tyre's own
// at no sliding, which falls linearly to 0 at full use of the grip.
static const float MechanicalTrail = 0.010f;
static const float PneumaticTrail = 0.050f;
// Torque at the kingpins to torque at the steering wheel: a 15 : 1 steering
// ratio, the power assistance carrying half of the rest.
static const float SteeringRatio = 15.0f;
static const float AssistShare = 0.5f;
static const float KingpinToWheel = (1.0f - AssistShare) / SteeringRatio;

// The tyre model's forces are meaningless at walking pace (its slip ratios
// divide by the wheel's surface speed): the tyre torque fades in between
// these speeds (m/s) and the spring and the damper carry the wheel below.
static const float TyreFadeFrom = 0.5f;
static const float TyreFadeTo = 4.0f;

// Centring spring, N m at full steering (MaxSteer): the caster and kingpin
// inclination lifting the car, felt at rest and at every speed.
static const float SpringAtFullSteer = 2.0f;
// Damper, N m per rad/s of road-wheel rate: the steering's friction at speed,
// twice that at rest where the tyres scrub on the ground.
static const float DamperPerRate = 0.25f;
// Soft lock: from this wheel position (share of the travel) to the end the
// torque rises to SoftLockTorque, N m, against the wheel.
static const float SoftLockFrom = 0.9f;
static const float SoftLockTorque = 4.0f;

static float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// 0 at rest ... 1 from TyreFadeTo m/s on.
static float tyre_share(float speed) { return clamp01((speed - TyreFadeFrom) / (TyreFadeTo - TyreFadeFrom)); }

// Aligning torque of front wheel i at the kingpin, N m, positive to the right.
static float wheel_aligning_torque(const CarState& car, int i) {
  const float slide = clamp01(car.grip_use[i]);  // 0 gripping ... 1 sliding
  const float direction = car.wheel_fwd_speed[i] < 0.0f ? -1.0f : 1.0f;
  const float trail = MechanicalTrail + direction * PneumaticTrail * (1.0f - slide);
  return -trail * car.force_lat[i];
}

SteeringTorque steering_torque(const CarState& car, float steer_rate, float hand_wheel, const SteeringFeel& feel) {
  SteeringTorque t{};
  const float share = tyre_share(car.speed);
  t.tyres = share * KingpinToWheel * (wheel_aligning_torque(car, 0) + wheel_aligning_torque(car, 1));
  t.spring = -feel.centring * SpringAtFullSteer * car.steer / MaxSteer;
  t.damper = -feel.damper * DamperPerRate * (2.0f - share) * steer_rate;
  const float beyond = clamp01((std::fabs(hand_wheel) - SoftLockFrom) / (1.0f - SoftLockFrom));
  t.soft_lock = (hand_wheel > 0.0f ? -1.0f : 1.0f) * feel.soft_lock * SoftLockTorque * beyond;
  t.total = t.tyres + t.spring + t.damper + t.soft_lock;
  return t;
}

float steering_rate(float steer_before, float steer_after, float dt) {
  return dt > 0.0f ? (steer_after - steer_before) / dt : 0.0f;
}
