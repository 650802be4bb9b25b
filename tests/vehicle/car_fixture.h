// Cars for the vehicle tests: the sample car's parameter set as worldgen
// writes it, a car built from it without assets, placed at rest on a flat
// test ground; and the sample world with its first car on the track.
#pragma once
#include <cmath>
#include <cstring>
#include <string>

#include "app/car_placement.h"
#include "app/session_cars.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "cars/car_setup.h"
#include "cars/car_spec.h"
#include "graphics/scenario.h"
#include "support/scenario_fixture.h"
#include "support/temp_dir.h"
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/cars.h"
#include "tools/worldgen/output.h"
#include "tools/worldgen/test_ground.h"
#include "vehicle/car_state.h"
#include "vehicle/step_car.h"
#include "common/vecmath.h"
#include "worldgen/world_support.h"

// The parameter set of a worldgen car ("kzl" or "vtr"), read back from the
// file worldgen writes for it.
inline CarSpec sample_car_spec(const std::string& name = "kzl") {
  TempWorkDir wd;
  worldgen::WorldOutput out;
  worldgen::out_open(&out, wd.dir.path.string());
  const worldgen::CarDesign d = name == "vtr" ? worldgen::vtr_design() : worldgen::kzl_design();
  worldgen::out_write_text(&out, "Autos\\" + name + "\\" + name + ".txt", worldgen::car_file_text(d));
  CarSpec spec{};
  if (!read_car_spec(name.c_str(), &spec)) std::memset(&spec, 0, sizeof spec);
  return spec;
}

// A fresh car from spec as the car loading makes it, without meshes (so with
// the default body box).
inline void make_car(CarState* car, CarSpec* spec, int32_t slot = 0) {
  init_car_state(car, spec, slot);
  apply_car_spec(car);
}

// Static spring length of the car on level ground: the four springs carry
// the weight (8 x spring_rate / travel x compression = m g).
inline float rest_spring_length(const CarState* car) {
  const float travel = car->spring_max - car->spring_min;
  return car->spring_min + car->mass * 9.81f * travel / (8.0f * car->spring_rate);
}

// Puts the car at rest on level ground of height ground_y at (x, z), heading
// rad to the right of +z, springs at their static length, no inputs.
inline void place_at_rest(CarState* car, float x, float z, float heading = 0.0f, float ground_y = 0.0f) {
  euler_rotation(0.0f, heading, 0.0f, car->orient);
  const float len = rest_spring_length(car);
  car->pos[0] = x;
  car->pos[1] = ground_y + car->wheel_radius - len;
  car->pos[2] = z;
  for (int k = 0; k < 3; k++) car->prev_pos[k] = car->pos[k];
  std::memcpy(car->prev_orient, car->orient, sizeof car->orient);
  for (int i = 0; i < 4; i++) {
    car->susp_len[i] = car->susp_mean[i] = car->susp_raw[i] = len;
    const float share = i < 2 ? car->front_share : 1.0f - car->front_share;
    car->wheel_load[i] = 0.5f * share * car->mass * 9.81f;
    const float* m = i < 2 ? car->mount_front : car->mount_rear;
    const float body[3] = {(i & 1) ? m[0] : -m[0], -car->wheel_radius + len, m[2]};
    for (int r = 0; r < 3; r++)
      car->contact_point[i][r] =
          car->pos[r] + car->orient[r * 3] * body[0] + car->orient[r * 3 + 1] * body[1] + car->orient[r * 3 + 2] * body[2];
  }
  car->throttle = car->brake = 0.0f;
  car->steer = car->steer_target = 0.0f;
}

// A loaded flat test ground (scenario "Flat", size_m a side) in a temporary
// working directory with the memory graphics device.
struct FlatGround {
  ScenarioWorkdir wd;
  bool loaded = false;
  std::string error;
  explicit FlatGround(double size_m = 800) {
    worldgen::WorldOutput out;
    if (!worldgen::out_open(&out, wd.dir.path.string()) || !worldgen::write_test_ground(&out, "Flat", size_m)) {
      error = out.error;
      return;
    }
    loaded = load_scenario("Flat", 0);
    if (!loaded) error = wd.log();
  }
};

// The sample world loaded with its first car (the driver's car "kzl") in
// slot 0, placed on the track as a session places it.
struct SampleWorldCar {
  InWorld in;
  bool loaded = false;
  explicit SampleWorldCar() : in(sample_world().root) {
    if (!sample_world().ok || !load_scenario("Vexar", 0)) return;
    scan_cars();
    if (CarCatalogueCount < 1 || !create_car(0, CarCatalogueList[0])) return;
    CarCount = 1;
    place_session_cars();
    Cars[0].brake = 0.0f;
    loaded = true;
  }
  ~SampleWorldCar() { release_session_cars(); }
};

inline float distance3(const float a[3], const float b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
