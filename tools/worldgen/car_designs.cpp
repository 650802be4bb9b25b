// The two cars' parameters and their parameter file text.
#include <cstring>
#include <string>

#include "cars/car_params.h"
#include "cars/car_spec.h"
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/cars.h"

namespace worldgen {

// Shared by both cars: suspension geometry with the body's floor at the
// origin. The wheel centre sits spring_min ... spring_max above the floor;
// at rest (spring force = weight: 8 x spring / travel x compression = m g)
// it is about 0.16 m above it, leaving 0.15 m of ground clearance.
CarDesign kzl_design() {
  CarDesign c{};
  c.name = "kzl";
  c.title = "KZL 1.8";
  c.wheels = "kzlrad";
  c.paint = 0x2E5C9A;
  c.plate = "KZL 418";
  c.half_track_front = 7.6f;
  c.half_track_rear = 7.5f;
  c.axle_front = 13.3f;
  c.axle_rear = -13.3f;
  c.wheel_radius = 3.1f;
  c.spring_min = 0.4f;
  c.spring_max = 2.9f;
  c.damper = 140;
  c.spring = 3200;
  // Torque in N m at 0, 500, ... 6000 rpm; 6500 rpm and above give none, so
  // the rev counter's full scale is 6500.
  const float torque[16] = {80, 115, 145, 168, 184, 195, 201, 203, 200, 194, 184, 168, 146, 0, 0, 0};
  std::memcpy(c.torque, torque, sizeof torque);
  c.rpm_step = 500;
  c.rpm_max = 6500;
  c.final_drive = 3.9f;
  c.gears = 5;
  const float ratios[8] = {-3.5f, 0, 3.6f, 2.1f, 1.4f, 1.03f, 0.82f, 0};
  std::memcpy(c.ratios, ratios, sizeof ratios);
  c.grip = 1.1f;
  c.yaw_inertia = 1900;
  // Air resistance: force 0.6 x drag x v^2, with 0.5 rho cd A = 0.5 x 1.2 x 0.31 x 2.1.
  c.drag = 0.65f;
  c.mass = 1300;
  c.grip2 = 1.1f;
  c.rear_grip_200 = 1.0f;
  c.front_weight = 58;
  // Centre of gravity 0.25 m above the floor (about 0.4 m above the road at
  // rest): with the higher value of 0.4 m the inner wheels lifted on a 40 m
  // circle below 0.75 g.
  c.cog_height = 2.5f;
  c.slip_front = 0.28f;
  c.slip_rear = 0.22f;
  c.anti_roll = 0.5f;
  c.drive = 1;
  // A half-locked differential keeps drive on the loaded outer wheel in a bend.
  c.diff_lock = 50;
  c.sound_rpm = 3000;
  c.chase_distance = 55;
  c.chase_height = 18;
  c.eye_height = 10;
  c.eye_forward = -2;
  c.voice = {11, 95, 0.12, 0.5};
  return c;
}

CarDesign vtr_design() {
  CarDesign c = kzl_design();
  c.name = "vtr";
  c.title = "VTR 2.0";
  c.wheels = "vtrrad";
  c.paint = 0xA8231E;
  c.plate = "VTR 207";
  c.half_track_front = 7.7f;
  c.half_track_rear = 7.7f;
  c.axle_front = 14.0f;
  c.axle_rear = -13.5f;
  c.wheel_radius = 3.2f;
  c.spring = 3500;
  c.damper = 150;
  const float torque[16] = {90, 125, 158, 182, 198, 208, 213, 215, 212, 205, 194, 178, 155, 0, 0, 0};
  std::memcpy(c.torque, torque, sizeof torque);
  c.final_drive = 3.7f;
  const float ratios[8] = {-3.4f, 0, 3.5f, 2.05f, 1.38f, 1.0f, 0.8f, 0};
  std::memcpy(c.ratios, ratios, sizeof ratios);
  c.yaw_inertia = 2200;
  c.drag = 0.68f;
  c.mass = 1420;
  c.grip = 1.15f;
  c.grip2 = 1.15f;
  c.front_weight = 52;
  c.cog_height = 4.2f;
  c.slip_front = 0.27f;
  c.slip_rear = 0.21f;
  c.drive = 0;
  c.diff_lock = 35;
  c.eye_forward = -3;
  c.voice = {23, 80, 0.16, 0.7};
  return c;
}

std::string car_file_text(const CarDesign& c) {
  std::string s;
  auto f = [](float v) { return std::string(format_param_float(v)); };
  auto i = [](int v) { return std::string(format_param_int(v)); };
  auto line = [&s](std::initializer_list<std::string> values) {
    bool first = true;
    for (const std::string& v : values) {
      if (!first) s += ",";
      s += v;
      first = false;
    }
    s += "\n";
  };
  s += "!" + c.name + ",\"" + c.title + "\"\n";
  s += "#REIF\n";
  line({f(c.half_track_front), f(c.half_track_rear), f(c.axle_front), f(c.axle_rear), f(c.wheel_radius), c.wheels,
        f(c.spring_min), f(c.spring_max), f(c.damper), f(c.spring)});
  s += "#TEXT\n";
  std::string upper = c.name;
  for (char& ch : upper) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  line({upper});
  s += "#NMKU\n";
  std::string nm;
  for (int k = 0; k < 16; k++) {
    if (k) nm += ",";
    nm += f(c.torque[k]);
  }
  s += nm + "\n";
  s += "#GETR\n";
  for (int l = 0; l < 2; l++) {
    std::string g = f(c.rpm_max);
    g += ",";
    g += i(c.gears);
    for (float r : c.ratios) {
      g += ",";
      g += f(r);
    }
    s += g + "\n";
  }
  s += "#GRIP\n";
  // Grip, DrehImp, GripWert3, GripWert4, LuftWider, Masse.
  line({f(c.grip), f(c.yaw_inertia), f(1), f(1), f(c.drag), f(c.mass)});
  s += "#LITS\n";
  line({f(0), f(0), f(0), f(0), f(0), f(0), f(0), f(0), f(0)});
  s += "#BREM\n";
  line({f(1), f(1)});
  s += "#SOUN\n";
  line({f(c.sound_rpm)});
  s += "#VCAM\n";
  // VcamWert1 ... 6: chase distance, chase height, two unused, eye height, eye forward.
  line({f(c.chase_distance), f(c.chase_height), f(0), f(0), f(c.eye_height), f(c.eye_forward)});
  s += "#KLAS\n";
  line({i(1)});
  s += "#REFU\n";
  line({i(100), i(100)});
  s += "#SCHW\n";
  line({i(c.front_weight), f(c.cog_height)});
  s += "#GRP2\n";
  line({f(c.slip_front), f(c.slip_rear), f(4), i(300), i(150), f(c.anti_roll)});
  s += "#FAKT\n";
  line({i(int(c.rpm_step)), f(c.final_drive), f(1)});
  s += "#OFFN\n";
  line({f(c.grip2), f(c.rear_grip_200), i(300), i(150), f(c.cog_height)});
  s += "#MLIT\n";
  line({i(BrakeLightMaterials[0]), i(BrakeLightMaterials[1]), i(-1)});
  s += "#SRED\n";
  line({i(120), i(70)});
  s += "#ANTR\n";
  line({i(c.drive), i(c.diff_lock)});
  return s;
}

}  // namespace worldgen
