// The lead car's autopilot, the automatic follow of the driver's car and the
// start hold. The lateral axis is the track's (positive to the right); a
// positive steering angle turns right.
#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "app/config.h"
#include "app/session.h"
#include "common/vecmath.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"
#include "common/det_math.h"

float LateralGripFactor = 0.5f;
int32_t StartPhase = 0;

static const uint32_t WheelContactBits = 0xF;  // flags bits 0x1 ... 0x8
static const float AimSpeed = 40.0f;           // dm/s: the aim moves 4 m/s to the side
static const float LookNear = 10.0f;           // m: curves this close set LookLimit in any case
static const float NoLimit = 1000.0f;          // m/s: LookLimit when nothing ahead limits

void reset_driving_task() {
  LateralGripFactor = 0.5f;
  for (int32_t slot = 0; slot < CarCount; slot++) {
    Cars[slot].flags |= CarStartHold;
    Cars[slot].gear = 0;
  }
  DriverSlot = ViewSlot = 0;
  StartPhase = 0;
}

void release_start() {
  if (StartPhase != 0) return;
  for (int32_t slot = 0; slot < CarCount; slot++) {
    Cars[slot].flags &= ~CarStartHold;
    Cars[slot].gear = 1;
  }
  StartPhase = 1;
}

int32_t profile_entry_at(Profile* profile, float d) {
  int32_t n = profile->count;
  if (n <= 0 || !profile->entries) return -1;
  const ProfileEntry* e = profile->entries;
  int32_t i = profile->cursor;
  if (i < 0 || i >= n) i = 0;
  for (int32_t moves = 0; moves < n; moves++) {
    int32_t j = i + 1 == n ? 0 : i + 1;
    float a = e[i].position, b = e[j].position;
    if (b >= a) {
      // An ordinary segment [a, b).
      if (a <= d && d < b) break;
      i += d < a ? -1 : 1;
    } else {
      // The segment that wraps from the last entry back to the first.
      if (d < b || d >= a) break;
      int32_t k = j + 1 == n ? 0 : j + 1;
      i += e[k].position <= d ? -1 : 1;
    }
    i = (i % n + n) % n;
  }
  profile->cursor = i;
  return i;
}

void lookup_profiles(CarState* car) {
  float d = car->track.track_dist;
  int32_t i = profile_entry_at(&SpeedProfile, d);
  if (i >= 0) car->ProfileSpeed = SpeedProfile.entries[i].value;
  i = profile_entry_at(&LaneProfile, d);
  if (i >= 0) car->ProfileLateral = LaneProfile.entries[i].value;
}

// Planned cornering acceleration, m/s^2.
static float planned_acceleration(const CarState* car) { return car->grip_min * Gravity * LateralGripFactor; }

void look_ahead(CarState* car) {
  car->LookLimit = NoLimit;
  car->LookBrake = 0.0f;
  if (!TrackPoints || TrackPointCount <= 0) return;
  const float a = planned_acceleration(car);
  const float vcar = car->speed;
  float v = vcar;
  float s = 0.0f;  // metres ahead
  float prev = car->track.line_dist;
  int32_t i = car->track.index;
  if (i < 0 || i >= TrackPointCount) return;
  const float l = car->track.lateral * 0.1f;  // m
  for (int32_t walked = 0; v > 0.0f && walked < TrackPointCount; walked++) {
    if (++i >= TrackPointCount) {
      if (!TrackClosed) break;
      i = 0;
      prev -= LineLength;
    }
    const TrackPoint& p = TrackPoints[i];
    float step = (p.line_dist - prev) * 0.1f;  // m
    prev = p.line_dist;
    if (step > 0.0f) s += step;
    // Radius of the car's own path, at least 5 m: an offset toward the curve's
    // centre (the right for r > 0, the left for r < 0) makes it tighter.
    float r = p.curve_radius, R;
    if (r == 0.0f)
      R = 1000000.0f;
    else
      R = std::fabs(r > 0.0f ? std::max(r - l, 5.0f) : std::min(r - l, -5.0f));
    float need = v * v / R;      // cornering acceleration at speed v
    float vc = std::sqrt(R * a);  // highest speed for this point
    if (s < LookNear && vc < car->LookLimit) car->LookLimit = vc;
    float dec = std::max(a - need, 0.0f);  // grip left over for braking
    if (step > 0.0f) {
      float w = v * v - 2.0f * dec * step;
      v = w >= 0.0f ? std::sqrt(w) : 0.0f;
    }
    // Braking with dec from now on the car still reaches this point faster
    // than vc: the need to brake grows with the square of the excess.
    if (v < vcar - 0.01f && vc < vcar) {
      float q = (vcar - vc) / (vcar - v);
      q *= q;
      if (q > car->LookBrake) {
        car->LookBrake = q;
        if (vc < car->LookLimit) car->LookLimit = vc;
      }
    }
  }
}

void control_speed(CarState* car) {
  const float a = planned_acceleration(car);
  const float v = car->speed;
  float r = 0.0f;
  if (TrackPoints && car->track.index >= 0 && car->track.index < TrackPointCount)
    r = std::fabs(TrackPoints[car->track.index].curve_radius);
  float margin, vlim;
  if (r == 0.0f) {
    margin = a;
    vlim = NoLimit;
  } else {
    margin = a - v * v / r;
    vlim = std::sqrt(r * a);
  }
  margin = std::max(margin, 0.0f);
  // Share of the grip left after cornering; none on a surface without grip.
  const float g = a > 0.0f ? margin / a : 0.0f;

  // Braking for a curve ahead starts late (above 0.98) and then holds on
  // while the need stays above 0.25.
  float b = 0.0f;
  if (car->BrakeCmd > 0.25f && car->LookBrake > 0.25f) b = car->LookBrake;
  if (car->BrakeCmd <= 0.25f && car->LookBrake > 0.98f) b = car->LookBrake;
  if (car->LookBrake > 0.1f) vlim = std::min(vlim, car->LookLimit);
  vlim = std::min(vlim, car->CruiseSpeed);
  car->SpeedCap = vlim;

  float t = 0.0f;
  if (b < 0.25f) {
    float dv = (v - vlim) * 3.6f;  // km/h above the limit
    if (dv >= -5.0f && dv <= 1.0f) {
      b = 0.0f;
      t = 1.0f - std::min((dv + 5.0f) / 6.0f, 1.0f);
    } else if (dv < -5.0f) {
      b = 0.0f;
      t = g > 0.0f ? 1.0f : 0.0f;
    } else {
      b = std::max(b, 0.5f);
      t = 0.0f;
    }
  }
  b = std::clamp(b, 0.0f, 1.0f);
  t = std::clamp(t, 0.0f, 0.8f);
  car->BrakeCmd = b;
  car->ThrottleCmd = t;
  if (car->LookBrake >= 1.0f) car->clutch = 0.0f;
  car->brake = g * b * 0.95f;
  t = std::min(t, std::min(3.0f * g, 1.0f));
  // Front tyres sliding beyond a slip sine of 0.4 take the throttle away.
  float z = (std::fabs(car->slip_sin[0] + car->slip_sin[1]) * 0.5f - 0.4f) * 4.0f;
  if (z > 1.0f)
    t = 0.0f;
  else if (z > 0.0f)
    t *= 1.0f - z;
  car->throttle = t;
}

void steer_autopilot(CarState* car, float dt) {
  const TrackCursor& tc = car->track;
  float delta = 0.0f;
  car->AimBlend = std::min(car->AimBlend + dt, 1.0f);
  float move = AimSpeed * dt;
  float gap = car->TargetLateral - car->LateralAim;
  car->LateralAim = std::fabs(gap) <= move ? car->TargetLateral : car->LateralAim + (gap > 0.0f ? move : -move);

  // From the driving line at the start toward the road and the profile's lane.
  float frame[9], xb[3], ub[3];
  blend_orientations(tc.line_frame, tc.road_frame, car->AimBlend, frame);
  mat3_column(frame, 0, xb);
  mat3_column(frame, 1, ub);
  const float target = car->AimBlend * car->LateralAim + (1.0f - car->AimBlend) * tc.line_offset;

  // Lateral error plus twice the front wheels' mean sideways velocity.
  float side = 0.0f;
  for (int k = 0; k < 3; k++) side += (car->contact_vel[0][k] + car->contact_vel[1][k]) * xb[k];
  float e = std::clamp((tc.lateral - target) + 4.0f * 0.25f * side, -40.0f, 40.0f);

  const float wb = car->mount_front[2] - car->mount_rear[2];  // wheelbase, world units
  float fwd[3];
  mat3_column(car->orient, 2, fwd);
  if (wb > 0.0f) {
    float k = (e / wb) * 0.5f / (car->speed + 60.0f) * 60.0f;
    float aim[3];
    for (int i = 0; i < 3; i++) aim[i] = fwd[i] + k * xb[i];
    float up = vec3_dot(aim, ub);
    for (int i = 0; i < 3; i++) aim[i] -= up * ub[i];
    float len = vec3_length(aim);
    if (len > 0.0001f) {
      float c = std::clamp(vec3_dot(aim, xb) / len, -1.0f, 1.0f);
      delta -= det_asinf(c);
    }

    // Yaw-rate correction: the yaw rate a bicycle at this steering angle
    // would have, against the car's actual rate.
    float road_up[3], f[3];
    mat3_column(tc.road_frame, 1, road_up);
    float fu = vec3_dot(fwd, road_up);
    for (int i = 0; i < 3; i++) f[i] = fwd[i] - fu * road_up[i];
    float flen = vec3_length(f);
    if (flen > 0.01f) {
      float vf = vec3_dot(f, car->vel) / flen;
      if (std::fabs(vf) > 0.01f) {
        float x = std::clamp(vf * delta / (wb * 0.1f) - car->ang_vel[1], -2.0f, 2.0f);
        float y = 0.5f * x;
        float sign = y > 0.0f ? 1.0f : y < 0.0f ? -1.0f : 0.0f;
        delta += sign * y * y / (car->speed + 40.0f) * 40.0f * 0.33f;
      }
    }
  }
  car->steer_target = std::clamp(delta, -0.8f, 0.8f);
}

void drive_autopilot(CarState* car, float dt) {
  car->flags |= CarAutopilot;
  car->steer_target = 0.0f;
  if (car->flags & CarStartHold) {
    car->brake = 1.0f;
    car->throttle = 0.0f;
    return;
  }
  // Rear grip stays that of the tyres at any speed.
  car->aero_grip = 1.0f;
  if (!(car->flags & WheelContactBits)) {
    // Airborne or on its roof: set back onto the track after 5 s.
    car->throttle = 0.0f;
    car->brake = 0.0f;
    car->RespawnTimer += 2.0f * dt;
    return;
  }
  car->RespawnTimer = 0.0f;
  if (car->HoldTimer > 0.0f) {
    // Waits after being placed.
    car->throttle = 0.0f;
    car->brake = 0.5f;
    car->HoldTimer -= dt;
    return;
  }
  // Progress check: 5 s without 10 m along the track sets the car back.
  // Across the lap line of a closed track the distance wraps by the lap.
  const float lap = lap_length();
  float e = car->track.track_dist - car->Checkpoint;
  if (e < -lap * 0.5f) e += lap;
  if (e > 100.0f) {
    car->StallTimer = 0.0f;
    car->Checkpoint = car->track.track_dist;
  } else {
    car->StallTimer += 2.0f * dt;
    if (car->StallTimer > 10.0f) car->RespawnTimer = 20.0f;
  }
  if (car->gear < 1) car->gear = 1;
  look_ahead(car);
  car->CruiseSpeed = car->ProfileSpeed;
  car->TargetLateral = car->ProfileLateral;
  steer_autopilot(car, dt);
  control_speed(car);
}

void follow_lead_car(CarState* car) {
  if (!LeadCarOn || !AutoFollow || CarCount < 2) return;
  const CarState* lead = &Cars[1];
  // Gap along the track, taking the shorter way round a closed track; the
  // lap includes its closing segment, so the gap does not jump at the lap line.
  const float t = distance_along_lap(car->track.track_dist, lead->track.track_dist);
  float desired = (car->box_max[2] - car->box_min[2]) + AutoDist;
  // Gap error in metres minus the closing speed.
  float D = 0.1f * (t - desired) - (car->speed - lead->speed);
  float target;
  if (D < 0.0f) {
    float b = std::min(-D / 2.0f, 1.0f);
    target = std::max(lead->speed - 5.0f * b, 0.0f);
    car->brake = std::max(car->brake, b);
  } else {
    target = lead->speed + 5.0f * std::min(D / 2.0f, 1.0f);
  }
  // With MaxSpeed 0 the limit is 0, which switches the limiter off.
  car->speed_limit = std::min(target, MaxSpeed);
}
