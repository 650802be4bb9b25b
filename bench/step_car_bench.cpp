// One car's physics step while it drives along the sample world's road, and
// the two parts that dominate it: the 64 tyre sub-steps (with the tyre set-up)
// and the ground contact (candidates, hull against the world, wheel rays).
// Each iteration starts from one of a ring of snapshots taken along a
// scripted drive, so every part sees the states a real drive gives.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_drive.h"
#include "app/car_placement.h"
#include "app/session_cars.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "tools/worldgen/worldgen.h"
#include "vehicle/car_state.h"
#include "vehicle/ground_contact.h"
#include "vehicle/step_car.h"
#include "vehicle/suspension.h"
#include "vehicle/tyres.h"
#include "vehicle/wheel_step.h"
#include "vehicle/world_collision.h"

namespace {

const float Step = 0.01f;  // s, a 100 Hz frame

// Inputs of the scripted drive at time t: away, a weave, steady cruising.
void drive_inputs(CarState* car, float t) {
  car->throttle = t < 4.0f ? 1.0f : 0.45f;
  car->brake = 0.0f;
  car->steer_target = t < 4.0f ? 0.0f : 0.04f * std::sin(0.8f * t);
}

// The sample world loaded in a temporary working directory with the kzl on
// its road, and snapshots of the car every 0.1 s of a 20 s drive.
struct DrivingWorld {
  BenchOneCarWorld world{"dt_bench_step"};
  bool ready = false;
  std::vector<CarState> snapshots;

  DrivingWorld() {
    if (!world.ready) return;
    CarState& car = Cars[0];
    for (int s = 0; s < 2000; s++) {
      drive_inputs(&car, float(s) * Step);
      step_car(&car, Step);
      if (s >= 100 && s % 10 == 0) snapshots.push_back(car);
    }
    ready = true;
  }
};

DrivingWorld& world() {
  static DrivingWorld w;
  return w;
}

// The step's tyre constants for the snapshot (as step_car computes them).
void tyre_inputs(const CarState& car, WheelStep* w) {
  *w = WheelStep{};
  for (int i = 0; i < 4; i++) {
    w->slip_scale[i] = i < 2 ? 2.0f * car.slip_front * car.front_share : 2.0f * car.slip_rear * (1.0f - car.front_share);
    w->mu[i] = car.grip;
    w->coupling[i] = 1.0f;
  }
  wheel_mounts(&car, w);
}

void BM_StepCar(benchmark::State& state) {
  DrivingWorld& dw = world();
  if (!dw.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  size_t k = 0;
  CarState& car = Cars[0];
  for (auto _ : state) {
    car = dw.snapshots[k];
    drive_inputs(&car, 1.0f + float(k) * 0.1f);
    step_car(&car, Step);
    benchmark::DoNotOptimize(car.pos);
    if (++k == dw.snapshots.size()) k = 0;
  }
}

void BM_TyreSubSteps(benchmark::State& state) {
  DrivingWorld& dw = world();
  if (!dw.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  size_t k = 0;
  CarState& car = Cars[0];
  WheelStep w;
  for (auto _ : state) {
    car = dw.snapshots[k];
    tyre_inputs(car, &w);
    tyre_setup(&car, &w);
    tyre_substeps(&car, &w, Step);
    benchmark::DoNotOptimize(car.vel);
    if (++k == dw.snapshots.size()) k = 0;
  }
}

void BM_GroundContact(benchmark::State& state) {
  DrivingWorld& dw = world();
  if (!dw.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  size_t k = 0;
  CarState& car = Cars[0];
  WheelStep w;
  for (auto _ : state) {
    car = dw.snapshots[k];
    tyre_inputs(car, &w);
    gather_candidates(car.pos, car.radius);
    collide_hull_with_world(&car, Step);
    find_wheel_ground(&car, w.contact, w.mu, w.dust_rate);
    benchmark::DoNotOptimize(w.contact);
    if (++k == dw.snapshots.size()) k = 0;
  }
}

// The snapshot copy every benchmark above makes, for subtraction.
void BM_SnapshotCopy(benchmark::State& state) {
  DrivingWorld& dw = world();
  if (!dw.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  size_t k = 0;
  CarState& car = Cars[0];
  for (auto _ : state) {
    car = dw.snapshots[k];
    benchmark::DoNotOptimize(car.pos);
    if (++k == dw.snapshots.size()) k = 0;
  }
}

}  // namespace

BENCHMARK(BM_StepCar)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TyreSubSteps)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GroundContact)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SnapshotCopy)->Repetitions(9)->ReportAggregatesOnly(true);
