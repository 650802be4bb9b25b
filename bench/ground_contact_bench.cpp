// The ground contact of one car driving on the sample world: the candidate
// search, the hull points against the world and the four wheel rays, as
// step_car runs them once per step (memory device; debug lines to stderr).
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
#include "vehicle/world_collision.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const float FrameTime = 0.01f;

// The sample world loaded with its first car placed on the track, and the
// car's state before each of 1000 steps of a drive away from the start at
// 70 % throttle.
struct GroundDrive {
  BenchOneCarWorld world{"dt_bench_ground"};
  std::vector<CarState> states;
  bool ready = false;
  GroundDrive() {
    if (!world.ready) return;
    CarState& car = Cars[0];
    car.brake = 0.0f;
    car.throttle = 0.7f;
    for (int s = 0; s < 1000; s++) {
      states.push_back(car);
      step_car(&car, FrameTime);
    }
    ready = true;
  }
};

GroundDrive& drive() {
  static GroundDrive d;
  return d;
}

// Candidates, hull and wheel rays of one step, on the state the car had at
// that step of the drive (after its position update, as in step_car).
void BM_GroundContactStep(benchmark::State& state) {
  GroundDrive& d = drive();
  if (!d.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  std::vector<CarState> cars = d.states;
  for (CarState& c : cars) {
    for (int k = 0; k < 3; k++) {
      c.prev_pos[k] = c.pos[k];
      c.pos[k] += 10.0f * FrameTime * c.vel[k];
    }
  }
  size_t k = 0;
  float contact[4][3], mu[4] = {1, 1, 1, 1}, dust[4];
  int64_t candidates = 0;
  for (auto _ : state) {
    CarState& c = cars[k];
    gather_candidates(c.pos, c.radius);
    collide_hull_with_world(&c, FrameTime);
    find_wheel_ground(&c, contact, mu, dust);
    benchmark::DoNotOptimize(contact);
    candidates += CandidateCount;
    if (++k == cars.size()) k = 0;
  }
  state.counters["candidates"] = benchmark::Counter(double(candidates), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GroundContactStep)->Repetitions(5)->ReportAggregatesOnly(true);

// The same drive's whole steps, for the share of the step the ground contact takes.
void BM_StepCarSampleWorld(benchmark::State& state) {
  GroundDrive& d = drive();
  if (!d.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  size_t k = 0;
  CarState car = d.states[0];
  for (auto _ : state) {
    step_car(&car, FrameTime);
    benchmark::DoNotOptimize(car.pos);
    if (++k == d.states.size()) {
      k = 0;
      car = d.states[0];
    }
  }
}
BENCHMARK(BM_StepCarSampleWorld)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
