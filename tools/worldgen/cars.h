// The cars of the world: their parameter files, body and wheel meshes,
// textures and engine sounds, in "Autos\<name>". Lengths in the parameter
// file are world units (0.1 m); the body's origin lies on its floor, midway
// between the axles, x to the right, z forward.
#pragma once
#include <cstdint>
#include <string>

#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/output.h"
#include "tools/worldgen/sounds.h"

namespace worldgen {

struct CarDesign {
  std::string name;      // folder and file base name (at most 11 characters)
  std::string title;     // display name, upper case
  std::string wheels;    // RadModell: base name of the wheel meshes
  uint32_t paint;        // body colour 0x00RRGGBB
  std::string plate;     // number plate text
  // REIF
  float half_track_front, half_track_rear, axle_front, axle_rear, wheel_radius;
  float spring_min, spring_max, damper, spring;
  // Engine and gearbox
  float torque[16];      // N m every rpm_step from 0
  float rpm_step, rpm_max, final_drive;
  int gears;
  float ratios[8];       // reverse, neutral, gears 1 ... 6
  // GRIP and friends
  float grip, yaw_inertia, drag, mass, grip2, rear_grip_200;
  int front_weight;      // percent
  float cog_height;
  float slip_front, slip_rear, anti_roll;
  int drive;             // 1 front, 0 rear, 2 all
  int diff_lock;
  float sound_rpm;
  float chase_distance, chase_height, eye_height, eye_forward;
  EngineVoice voice;
};

// Material numbers (counted from 1) of the body mesh that light up as brake
// lights: the tail lamps and the third brake light.
const int BrakeLightMaterials[2] = {4, 5};

}  // namespace worldgen
