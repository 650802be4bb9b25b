// The follow camera (driver's eye, chase with its dragged anchor, bonnet) and
// the free camera's mouse modes. Positions in world units (0.1 m); the
// orientation's columns are lateral, up and viewing direction.
#include "app/camera.h"

#include "app/config.h"
#include "common/vecmath.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"

#include <cmath>

bool FreeCameraOn = false;
float FreeCamTarget[3] = {0, 0, 0};
float FreeCamDistance = 0.0f;

// The bonnet camera sits 0.75 m above and 1.1 m ahead of the car's origin.
static const float BonnetUp = 7.5f;
static const float BonnetForward = 11.0f;
// Free camera: orbit and zoom move by this share of the distance per mouse
// unit; looking around turns by this many radians per unit; pan and dolly move
// this many world units per unit.
static const float OrbitPerUnit = 0.0025f;
static const float TurnPerUnit = 0.002f;
static const float MovePerUnit = 0.125f;
static const float MinFreeDistance = 1.0f;

void reset_cameras() {
  FreeCameraOn = false;
  FreeCamDistance = 0.0f;
}

void toggle_free_camera() {
  FreeCameraOn = !FreeCameraOn;
  if (FreeCameraOn && CarCount > 0)
    for (int k = 0; k < 3; k++) FreeCamTarget[k] = Cars[0].pos[k];
}

// Drags the anchor behind the car to distance d, at the car's height, and
// looks from it (raised by h) horizontally towards the car. Only the anchor's
// distance is reset, not its direction, so in curves it swings in late.
static void chase_camera(CarState* car) {
  const float* P = car->pos;
  float* A = car->chase_anchor;
  float d = car->cockpit_cam[0], h = car->cockpit_cam[1];
  float dx, dz;
  if (d > 0) {
    dx = A[0] - P[0];
    dz = A[2] - P[2];
  } else {
    dx = -A[0] - P[0];
    dz = -A[2] - P[2];
  }
  float len = std::sqrt(dx * dx + dz * dz);
  // No horizontal direction (distance 0, or the anchor on the car): keep the
  // previous camera rather than divide by zero.
  if (!(len > 0.0f) || d == 0.0f || !std::isfinite(d / len)) return;
  float k = d / len;
  dx *= k;
  dz *= k;
  A[0] = P[0] + dx;
  A[1] = P[1];
  A[2] = P[2] + dz;
  float M[9] = {-dz, 0, -dx,  //
                0,   1, 0,    //
                dx,  0, -dz};
  orthonormalise(M);
  float up[3], view[3];
  mat3_column(M, 1, up);
  mat3_column(M, 2, view);
  float lift = h - view[1] * d;
  const float pos[3] = {A[0] + lift * up[0], A[1] + lift * up[1], A[2] + lift * up[2]};
  set_camera(pos, M);
}

void update_follow_camera(int32_t view_slot) {
  if (view_slot < 0 || view_slot >= CarCount) return;
  CarState* car = &Cars[view_slot];
  const float* P = car->pos;
  const float* M = car->orient;
  float up[3], fwd[3];
  mat3_column(M, 1, up);
  mat3_column(M, 2, fwd);
  float a, b;  // up and forward offsets of the eye
  switch (CameraMode) {
    case 0:
      a = car->cockpit_cam[4];
      b = car->cockpit_cam[5];
      break;
    case 2:
      a = BonnetUp;
      b = BonnetForward;
      break;
    case 1: chase_camera(car); return;
    default: return;
  }
  const float pos[3] = {P[0] + a * up[0] + b * fwd[0], P[1] + a * up[1] + b * fwd[1], P[2] + a * up[2] + b * fwd[2]};
  set_camera(pos, M);
}

// The cars do not move while the camera flies, but their track cursors follow
// the front-axle point as the simulation step keeps them.
static void refresh_track_cursors() {
  if (TrackPointCount <= 2) return;
  for (int32_t s = 0; s < CarCount; s++) {
    CarState* car = &Cars[s];
    float z = car->mount_front[2];
    const float* m = car->orient;
    locate_on_track(&car->track, car->pos[0] + z * m[2], car->pos[1] + z * m[5], car->pos[2] + z * m[8]);
  }
}

void update_free_camera() {
  refresh_track_cursors();
  float* T = FreeCamTarget;
  float* C = Camera.CameraPos;
  float* M = Camera.CameraOrient;
  float m0[3], m1[3], m2[3];
  mat3_column(M, 0, m0);
  mat3_column(M, 1, m1);
  mat3_column(M, 2, m2);
  const float to_target[3] = {T[0] - C[0], T[1] - C[1], T[2] - C[2]};
  float r = vec3_length(to_target);
  float mdx = float(Controller.MouseDX), mdy = float(Controller.MouseDY);
  switch (Controller.MouseButtons) {
    case 0: {  // orbit: move across the view, then face the target again
      float a = mdx * r * OrbitPerUnit, b = -mdy * r * OrbitPerUnit;
      for (int k = 0; k < 3; k++) C[k] += a * m0[k] + b * m1[k];
      if (FreeCamDistance > 0) r = FreeCamDistance;
      break;
    }
    case 1:  // zoom
      r = (mdy * OrbitPerUnit + 1.0f) * r;
      if (!(r >= MinFreeDistance)) r = MinFreeDistance;
      break;
    case 3: {  // look around: turn about the world's up axis and the camera's lateral axis
      float yaw[9], pitch[9], t[9];
      euler_rotation(0, mdx * TurnPerUnit, 0, yaw);
      euler_rotation(mdy * TurnPerUnit, 0, 0, pitch);
      mat3_mul(yaw, M, t);
      mat3_mul(t, pitch, M);
      mat3_column(M, 2, m2);
      for (int k = 0; k < 3; k++) T[k] = C[k] + r * m2[k];
      return;
    }
    case 2:  // pan: target and camera move together
      for (int k = 0; k < 3; k++) {
        float o = (mdx * m0[k] - mdy * m1[k]) * MovePerUnit;
        T[k] += o;
        C[k] += o;
      }
      return;
    case 4:  // dolly
      for (int k = 0; k < 3; k++) {
        float o = -mdy * MovePerUnit * m2[k];
        T[k] += o;
        C[k] += o;
      }
      return;
    default: return;
  }
  // Orbit and zoom: face the target from distance r.
  const float d[3] = {T[0] - C[0], T[1] - C[1], T[2] - C[2]};
  if (!(d[0] * d[0] + d[2] * d[2] > 0.0f)) return;  // straight above or on the target: no heading
  orientation_from_direction(d, M);
  FreeCamDistance = r;
  mat3_column(M, 2, m2);
  for (int k = 0; k < 3; k++) C[k] = T[k] - r * m2[k];
}
