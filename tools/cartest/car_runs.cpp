// The test drives. Each starts from the car as created, set down at rest on
// the flat ground and left to settle for 2 s; the inputs are written into the
// car as the driver controls would write them once per frame, then the frame
// is stepped as the simulator steps it (10 ms frames unless asked otherwise).
#include "tools/cartest/car_runs.h"

#include <cmath>
#include <cstring>

#include "vehicle/car_state.h"
#include "vehicle/step_car.h"
#include "common/vecmath.h"
#include "common/det_math.h"

namespace {

const float KmhPerMs = 3.6f;
const float Kmh100 = 100.0f / 3.6f;  // m/s

// One frame of frame_s seconds: step_car in the simulator's equal parts.
void step_frame(CarState* car, float frame_s) {
  float dt = 0.0f;
  const int parts = step_parts(frame_s, &dt);
  for (int p = 0; p < parts; p++) step_car(car, dt);
}

// Frames in t seconds.
int frames_in(float t, float frame_s) { return int(t / frame_s + 0.5f); }

// Puts the car at rest on the ground (height 0) at (x, z), heading +z, its
// springs at their static length, and lets it settle for 2 s.
void set_down(CarState* car, const CarState& fresh, float x, float z, float frame_s) {
  *car = fresh;
  mat3_identity(car->orient);
  const float travel = car->spring_max - car->spring_min;
  const float len = car->spring_min + car->mass * 9.81f * travel / (8.0f * car->spring_rate);
  car->pos[0] = x;
  car->pos[1] = car->wheel_radius - len;
  car->pos[2] = z;
  std::memcpy(car->prev_pos, car->pos, sizeof car->pos);
  std::memcpy(car->prev_orient, car->orient, sizeof car->orient);
  for (int i = 0; i < 4; i++) {
    car->susp_len[i] = car->susp_mean[i] = car->susp_raw[i] = len;
    const float* m = i < 2 ? car->mount_front : car->mount_rear;
    car->contact_point[i][0] = x + ((i & 1) ? m[0] : -m[0]);
    car->contact_point[i][1] = 0.0f;
    car->contact_point[i][2] = z + m[2];
  }
  car->speed_limit = 0.0f;
  car->flags = 0;
  car->throttle = car->brake = car->steer_target = car->steer = 0.0f;
  for (int s = 0; s < frames_in(2.0f, frame_s); s++) step_frame(car, frame_s);
}

// Full throttle from rest: 0 to 100 km/h, the gear changes and the top speed
// (when the speed has grown by less than 0.5 km/h in the last 10 s, or after
// 180 s).
void full_throttle(const CarState& fresh, float x, float z, float frame_s, CarFigures* f) {
  CarState car;
  set_down(&car, fresh, x, z, frame_s);
  f->zero_to_100_s = -1.0f;
  f->top_speed_kmh = 0.0f;
  const int window = frames_in(10.0f, frame_s);
  std::vector<float> history;
  for (int s = 0; s < frames_in(180.0f, frame_s); s++) {
    const int gear = car.gear;
    const float before = car.speed;
    car.throttle = 1.0f;
    step_frame(&car, frame_s);
    const float kmh = car.speed * KmhPerMs;
    if (car.gear != gear) f->shifts.push_back({gear, car.gear, kmh});
    // The moment 100 km/h is passed, between the frame's start and end speeds.
    if (f->zero_to_100_s < 0.0f && car.speed >= Kmh100) {
      const float share = car.speed > before ? (Kmh100 - before) / (car.speed - before) : 1.0f;
      f->zero_to_100_s = (float(s) + share) * frame_s;
    }
    if (kmh > f->top_speed_kmh) f->top_speed_kmh = kmh;
    history.push_back(kmh);
    if (int(history.size()) > window && kmh - history[history.size() - 1 - size_t(window)] < 0.5f) break;
  }
}

// Up to 100 km/h at full throttle, then full brake until the car stands.
float braking_distance(const CarState& fresh, float x, float z, float frame_s) {
  CarState car;
  set_down(&car, fresh, x, z, frame_s);
  for (int s = 0; car.speed < Kmh100; s++) {
    if (s > frames_in(60.0f, frame_s)) return -1.0f;
    car.throttle = 1.0f;
    step_frame(&car, frame_s);
  }
  float start[3];
  std::memcpy(start, car.pos, sizeof start);
  const float v0 = car.speed;
  car.throttle = 0.0f;
  car.brake = 1.0f;
  for (int s = 0; s < frames_in(30.0f, frame_s) && car.speed > 0.05f; s++) step_frame(&car, frame_s);
  const float dx = car.pos[0] - start[0], dz = car.pos[2] - start[2];
  // The brake goes on in the first frame at or above 100 km/h: the distance
  // from that speed v0 is scaled to 100 km/h as for a constant deceleration.
  return 0.1f * std::sqrt(dx * dx + dz * dz) * (Kmh100 / v0) * (Kmh100 / v0);
}

// A driver that follows a clockwise circle (turning right) of radius R about
// centre (cx, cz) at a target speed: pure pursuit steering toward a point 8 m
// ahead on the circle, throttle and brake on the speed error.
struct CircleDriver {
  float cx, cz, radius;  // world units
  float target;          // m/s

  void drive(CarState* car, float* integral, float frame_s) const {
    const float dx = car->pos[0] - cx, dz = car->pos[2] - cz;
    const float r = std::sqrt(dx * dx + dz * dz);
    // Clockwise seen from above (+y): the angle about the centre decreases
    // with atan2(x, z) ... the look-ahead point lies further along.
    const float angle = det_atan2f(dx, dz);
    const float ahead = 80.0f / radius;  // rad along the circle
    const float px = cx + radius * det_sinf(angle + ahead), pz = cz + radius * det_cosf(angle + ahead);
    // Direction to the look-ahead point in the car's axes.
    const float lx = px - car->pos[0], lz = pz - car->pos[2];
    const float side = lx * car->orient[0] + lz * car->orient[6];  // along the lateral axis
    const float fwd = lx * car->orient[2] + lz * car->orient[8];   // along the forward axis
    const float alpha = det_atan2f(side, fwd);
    const float wheelbase = car->mount_front[2] - car->mount_rear[2];
    const float dist = std::sqrt(lx * lx + lz * lz);
    float steer = det_atanf(2.0f * wheelbase * det_sinf(alpha) / dist);
    // The radius error adds a correction (an understeering car runs wide).
    steer += 0.01f * (r - radius);
    car->steer_target = std::fmax(-0.8f, std::fmin(0.8f, steer));
    // Speed: a proportional-integral throttle; the brake only well above the target.
    const float err = target - car->speed;
    *integral = std::fmax(-0.5f, std::fmin(0.5f, *integral + frame_s * err));
    car->throttle = std::fmax(0.0f, std::fmin(1.0f, 0.3f + 0.4f * err + *integral));
    car->brake = err < -1.0f ? std::fmin(1.0f, -0.3f * err) : 0.0f;
  }
};

// The largest lateral acceleration the car holds on the circle: speeds from
// 6 m/s up in steps of 0.25 m/s; a speed is held when, over the last 4 s of
// 12 s, the car keeps within 2 m of the circle and within 1 m/s of the speed.
void skid_pad(const CarState& fresh, float x, float z, float frame_s, CarFigures* f) {
  f->skid_pad_g = 0.0f;
  f->skid_pad_speed_kmh = 0.0f;
  const float radius = SkidPadRadius * 10.0f;
  for (float target = 6.0f; target < 40.0f; target += 0.25f) {
    CarState car;
    set_down(&car, fresh, x, z, frame_s);
    // The car starts on the circle, at its westmost point heading north (+z):
    // the centre lies to its right.
    const CircleDriver driver{x + radius, z, radius, target};
    bool held = true;
    float integral = 0.0f;
    double accel_sum = 0.0;
    int samples = 0;
    const int steps = frames_in(12.0f, frame_s), measure_from = frames_in(8.0f, frame_s);
    for (int s = 0; s < steps; s++) {
      driver.drive(&car, &integral, frame_s);
      step_frame(&car, frame_s);
      if (s < measure_from) continue;
      const float dx = car.pos[0] - driver.cx, dz = car.pos[2] - driver.cz;
      const float off = 0.1f * std::fabs(std::sqrt(dx * dx + dz * dz) - radius);
      if (off > 2.0f || std::fabs(car.speed - target) > 1.0f || !std::isfinite(car.speed)) {
        held = false;
        break;
      }
      accel_sum += car.accel_lat;
      samples++;
    }
    if (!held) break;
    f->skid_pad_g = float(accel_sum / samples / 9.81);
    f->skid_pad_speed_kmh = target * KmhPerMs;
  }
}

// The car set down at rest and left without input for 10 s: its speed, km/h.
float speed_at_rest(const CarState& fresh, float x, float z, float frame_s) {
  CarState car;
  set_down(&car, fresh, x, z, frame_s);
  for (int s = 0; s < frames_in(10.0f, frame_s); s++) step_frame(&car, frame_s);
  return car.speed * KmhPerMs;
}

}  // namespace

CarFigures run_car_tests(const CarState& fresh, float start_x, float start_z, float frame_s) {
  CarFigures f{};
  full_throttle(fresh, start_x, start_z, frame_s, &f);
  f.braking_100_m = braking_distance(fresh, start_x, start_z, frame_s);
  skid_pad(fresh, start_x, start_z, frame_s, &f);
  f.rest_speed_kmh = speed_at_rest(fresh, start_x, start_z, frame_s);
  return f;
}
