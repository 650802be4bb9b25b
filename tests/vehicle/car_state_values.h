// The physics values of a car in one list, for tests that check them all:
// finiteness after long drives, and a hash of the whole state.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vehicle/car_state.h"

struct NamedValues {
  const char* name;
  const float* values;
  int count;
};

// Every float the physics step writes or integrates.
inline std::vector<NamedValues> physics_floats(const CarState& c) {
  return {
      {"pos", c.pos, 3}, {"prev_pos", c.prev_pos, 3}, {"orient", c.orient, 9}, {"prev_orient", c.prev_orient, 9},
      {"vel", c.vel, 3}, {"ang_vel", c.ang_vel, 3}, {"susp_len", c.susp_len, 4}, {"susp_raw", c.susp_raw, 4},
      {"susp_mean", c.susp_mean, 4}, {"wheel_tilt", c.wheel_tilt, 4}, {"steer", &c.steer, 1},
      {"steer_wheel", c.steer_wheel, 2}, {"wheel_load", c.wheel_load, 4}, {"skid", c.skid, 4},
      {"grip_min", &c.grip_min, 1}, {"ground_frame", &c.ground_frame[0][0], 36},
      {"wheel_frame", &c.wheel_frame[0][0], 36}, {"slip_sin", c.slip_sin, 4}, {"force_lat", c.force_lat, 4},
      {"force_long", c.force_long, 4}, {"grip_use", c.grip_use, 4}, {"accel_lat", &c.accel_lat, 1},
      {"accel_long", &c.accel_long, 1}, {"wheel_angle", c.wheel_angle, 4}, {"wheel_spin", c.wheel_spin, 4},
      {"wheel_fwd_speed", c.wheel_fwd_speed, 4}, {"wheel_lat_speed", c.wheel_lat_speed, 4},
      {"contact_vel", &c.contact_vel[0][0], 12}, {"contact_point", &c.contact_point[0][0], 12},
      {"rpm", &c.rpm, 1}, {"throttle", &c.throttle, 1}, {"clutch", &c.clutch, 1}, {"speed", &c.speed, 1},
      {"shift_timer", &c.shift_timer, 1}, {"throttle_eff", &c.throttle_eff, 1}, {"shift_hold", &c.shift_hold, 1},
      {"engine_load", &c.engine_load, 1},
  };
}

// The name of the first non-finite value, or "" when all are finite.
inline std::string first_non_finite(const CarState& c) {
  for (const NamedValues& v : physics_floats(c)) {
    for (int k = 0; k < v.count; k++)
      if (!std::isfinite(v.values[k])) return std::string(v.name) + "[" + std::to_string(k) + "]";
  }
  for (int i = 0; i < 4; i++)
    if (!std::isfinite(c.contact[i].u) || !std::isfinite(c.contact[i].v)) return "contact uv";
  return "";
}

// FNV-1a over the bytes of every physics value, the gear, flags, wheel
// states, hull contacts and the ground contacts (pointers left out).
inline uint64_t physics_state_hash(const CarState& c) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < n; k++) {
      h ^= b[k];
      h *= 1099511628211ull;
    }
  };
  for (const NamedValues& v : physics_floats(c)) add(v.values, sizeof(float) * size_t(v.count));
  add(&c.gear, sizeof c.gear);
  add(&c.flags, sizeof c.flags);
  add(c.wheel_state, sizeof c.wheel_state);
  add(c.hull_contact, sizeof c.hull_contact);
  for (int i = 0; i < 4; i++) {
    const GroundContact& g = c.contact[i];
    const bool ground = g.tri_normal != nullptr;
    add(&ground, sizeof ground);
    add(&g.hit, sizeof g.hit);
    add(&g.quad, sizeof g.quad);
    add(&g.tri, sizeof g.tri);
    add(&g.u, sizeof g.u);
    add(&g.v, sizeof g.v);
    add(&g.colour, sizeof g.colour);
    add(&g.texture, sizeof g.texture);
    add(&g.shader, sizeof g.shader);
    add(&g.surface, sizeof g.surface);
  }
  return h;
}
