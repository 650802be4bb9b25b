// The set-up values of a car, derived from its parameter set: wheel mounts,
// centre of gravity, suspension, mass, tyres, camera, body box and hull, and
// the engine and gearbox. Lengths in world units (0.1 m), torques N m,
// engine speeds rpm.
#include <cmath>

#include "cars/car_catalogue.h"
#include "cars/car_setup.h"
#include "graphics/mesh.h"
#include "vehicle/car_state.h"

// Tyre slip parameters every car other than the driver's uses, whatever its file says.
static const float OtherCarSlipFront = 0.273f;
static const float OtherCarSlipRear = 0.215f;

// Body box of a car without a body mesh: 1.75 m wide, 1.025 m high, 4.5625 m long.
static const float DefaultBoxMin[3] = {-8.75f, 0.0f, -22.875f};
static const float DefaultBoxMax[3] = {8.75f, 10.25f, 22.75f};

// rpm to rad/s (pi / 30).
static const float RpmToRadPerSecond = 0.10471204f;

// The body mesh's bounding box, or the default box without a body mesh.
static void body_box(const CarState* car, float box_min[3], float box_max[3]) {
  const Mesh* body = mesh_at(car->body_mesh);
  for (int k = 0; k < 3; k++) {
    box_min[k] = body ? body->box_min[k] : DefaultBoxMin[k];
    box_max[k] = body ? body->box_max[k] : DefaultBoxMax[k];
  }
}

// Box corners, hull points and the bounding radius from box_min and box_max.
static void derive_hull(CarState* car) {
  const float* lo = car->box_min;
  const float* hi = car->box_max;
  const float corners[8][3] = {
      {hi[0], lo[1], hi[2]}, {hi[0], lo[1], lo[2]}, {lo[0], lo[1], lo[2]}, {lo[0], lo[1], hi[2]},
      {hi[0], hi[1], hi[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]}, {lo[0], hi[1], hi[2]},
  };
  // The four floor corners and two roof points 0.4 m behind the front.
  const float hull[6][3] = {
      {lo[0], 0.0f, hi[2]},        {hi[0], 0.0f, hi[2]},        {lo[0], 0.0f, lo[2]},
      {hi[0], 0.0f, lo[2]},        {lo[0], hi[1], hi[2] - 4.0f}, {hi[0], hi[1], hi[2] - 4.0f},
  };
  float radius = 0.0f;
  for (int c = 0; c < 8; c++) {
    for (int k = 0; k < 3; k++) car->box_corner[c][k] = corners[c][k];
    float d = std::sqrt(corners[c][0] * corners[c][0] + corners[c][1] * corners[c][1] +
                        corners[c][2] * corners[c][2]);
    if (d > radius) radius = d;
  }
  car->radius = radius;
  for (int h = 0; h < 6; h++)
    for (int k = 0; k < 3; k++) car->hull_point[h][k] = hull[h][k];
}

// Torque table, clutch and engine constants, speed limit and gear ratios.
static void derive_drivetrain(CarState* car) {
  const CarSpec* s = car->spec;
  car->rpm_step = s->NMStep;
  for (int i = 0; i < 15; i++) car->torque_curve[i] = s->NmKurve[i] * float(s->NMFaktFun) * 0.01f * car->scale;
  car->torque_curve[15] = 0.0f;

  float peak = car->torque_curve[0];
  for (int i = 1; i < 16; i++)
    if (car->torque_curve[i] > peak) peak = car->torque_curve[i];
  car->clutch_capacity = 2.0f * peak;
  car->engine_inertia = 0.00035f * peak;
  car->engine_friction = 0.0005f * peak;

  // The tachometer's full scale: where the torque table ends. A table that
  // starts with zero leaves the limit as it is (DrehzahlMax from creation).
  int first_zero = 0;
  while (car->torque_curve[first_zero] != 0.0f) first_zero++;  // entry 15 is zero
  if (first_zero > 0) car->rpm_limit = car->rpm_step * float(first_zero);

  // Raise the table by the engine's friction torque at each entry's speed, so
  // that the net full-throttle torque is the file's curve.
  for (int i = 0; i < 16; i++)
    if (car->torque_curve[i] > 0.0f)
      car->torque_curve[i] += float(i) * car->rpm_step * car->engine_friction * RpmToRadPerSecond;

  for (int k = 0; k < 8; k++) car->gear_ratio[k] = s->Gang2[k] * s->HintAchs;
  // The idle governor's speed by the car's class: class-0 cars idle lower.
  car->idle_rpm = s->Klasse == 0 ? 570.0f : 900.0f;
  car->drive_type = s->Antrieb;
  car->diff_lock = float(s->SperrDiff) / 100.0f;
  car->gear_count = int16_t(s->GangZahl);
}

void apply_car_spec(CarState* car) {
  const CarSpec* s = car->spec;
  const float scale = car->scale;

  for (int i = 0; i < 6; i++) {
    const float vcam[6] = {s->VcamWert1, s->VcamWert2, s->VcamWert3, s->VcamWert4, s->VcamWert5, s->VcamWert6};
    car->cockpit_cam[i] = vcam[i] * scale;
  }

  car->mount_front[0] = s->ReifXposV * scale;
  car->mount_front[1] = 0.0f;
  car->mount_front[2] = s->ReifZposV * scale;
  car->mount_rear[0] = s->ReifXposH * scale;
  car->mount_rear[1] = 0.0f;
  car->mount_rear[2] = s->ReifZposH * scale;

  // Centre of gravity between the axles by the front axle's share of the weight.
  car->front_share = float(s->GewichtV) / 100.0f;
  const float g = car->front_share;
  car->cog[0] = 0.0f;
  car->cog[1] = s->SchwpHoc2 * scale;
  car->cog[2] = ((1.0f - g) * s->ReifZposH + g * s->ReifZposV) * scale;

  car->spring_rate = s->FederCof;
  car->anti_roll = s->Stabi;
  car->spring_min = s->FederMin * scale;
  car->spring_max = s->FederMax * scale;
  car->damping = s->Daempfer;
  car->mass = s->Masse * scale;
  car->grip = s->Grip2;
  car->inertia = s->DrehImp;
  car->aero_grip = s->GripHX2;
  car->wheel_radius = s->ReifRadius * scale;
  car->air_drag = s->LuftWider;

  const bool driver = car->slot == 0;
  car->slip_front = driver ? s->SchlupfV : OtherCarSlipFront;
  car->slip_rear = driver ? s->SchlupfH : OtherCarSlipRear;
  car->fade_front = float(s->SchRedV);
  car->fade_rear = float(s->SchRedH);
  car->sound_rpm = s->Sound0 * scale;

  body_box(car, car->box_min, car->box_max);
  derive_hull(car);
  for (int w = 0; w < 4; w++) {
    const Mesh* wheel = mesh_at(car->wheel_mesh[w]);
    car->wheel_width[w] = wheel ? wheel->box_max[0] * car->scale : 1.0f;
  }
  derive_drivetrain(car);
}
