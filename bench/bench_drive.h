// A drive of the program in a benchmark's sample world: the program window,
// the graphics device on the current backend, the controllers with a driving
// script, the car catalogue, the scenario and the session's cars placed on
// the track with the run settings applied, as the session sets them up.
// close_bench_drive releases it all again. BenchOneCarWorld is the smaller
// world of the physics benchmarks: one car on the road, no window.
#pragma once
#include "app/application.h"
#include "app/car_placement.h"
#include "app/config.h"
#include "app/session_cars.h"
#include "bench/bench_world.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "input/controllers.h"
#include "input/window_messages.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

#include <string>

// False when the device, the scenario or a car could not be set up; the
// caller still calls close_bench_drive.
inline bool open_bench_drive(const std::string& scenario, const char* script, bool lead_car) {
  plat_script_load_text(script, "bench", nullptr, 0);
  plat_window_register_class("QorxMorvaneWndClass", main_window_proc);
  MainWindow = plat_window_create("QorxMorvaneWndClass", "Qorx_Morvane", 0, 0, 800, 600);
  bool ready = init_graphics(800, 600);
  init_controllers(false);
  scan_cars();
  ready = ready && CarCatalogueCount > 0 && load_scenario(scenario.c_str(), 0);
  if (!ready) return false;
  clear_effects();
  read_session_settings();
  LeadCarOn = lead_car;
  if (!create_session_cars(find_catalogue_car("kzl"), lead_car)) {
    CarCount = 0;  // the slots of a failed creation are not released
    return false;
  }
  place_session_cars();
  read_run_settings(TrackLength);
  apply_run_settings_to_cars();
  return true;
}

inline void close_bench_drive() {
  release_session_cars();
  release_scenario();
  release_controllers();
  release_graphics();
  plat_window_destroy(MainWindow);
  plat_script_unload();
}

// The sample world made in a temporary working directory and loaded on the
// memory device, with the catalogue's first car placed on the track as the
// only car. ready is false when any part failed. Leaving releases the car,
// the scenario and the device; the folder goes with world.
struct BenchOneCarWorld {
  BenchWorld world;
  bool ready = false;

  explicit BenchOneCarWorld(const char* prefix) : world(prefix) {
    if (!world.made) return;
    if (!init_graphics(800, 600) || !load_scenario(world.name.c_str(), 0)) return;
    scan_cars();
    if (CarCatalogueCount < 1 || !create_car(0, CarCatalogueList[0])) return;
    CarCount = 1;
    place_session_cars();
    ready = true;
  }
  ~BenchOneCarWorld() {
    release_session_cars();
    release_scenario();
    release_graphics();
  }
};
