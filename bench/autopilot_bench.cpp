// The lead car's autopilot per car and frame on the sample world's track, the
// car-to-car collision of two cars in contact, and step_car of such a pair.
#include "bench/bench_world.h"
#include "app/autopilot.h"
#include "app/session.h"
#include "cars/car_loading.h"
#include "common/vecmath.h"
#include "tools/worldgen/worldgen.h"
#include "track/track.h"
#include "track/track_curves.h"
#include "vehicle/car_collision.h"
#include "vehicle/car_state.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The sample world's track, loaded once.
struct SampleTrack {
  bool ready = false;
  SampleTrack() {
    BenchWorld world("dt_bench_pilot");
    if (world.made) {
      std::filesystem::path trk = world.dir / "Scenarios" / world.name / "Tracks" / (world.name + "_01.trk");
      const float start[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      ready = load_track_file(trk.c_str(), start, orient) && TrackPointCount > 1;
      compute_track_curves();
    }
  }
};

// One autopilot step of a car driving along the track at speed (m/s), 1.2 m
// right of the centre line, on tyres of grip `grip`.
void autopilot_step(benchmark::State& state, float speed, float grip) {
  static SampleTrack track;
  if (!track.ready) {
    state.SkipWithError("no sample track");
    return;
  }
  CarState& car = Cars[1];
  std::memset(&car, 0, sizeof car);
  car.slot = 1;
  car.flags = 0xF;
  car.gear = 3;
  car.grip_min = grip;
  car.speed = speed;
  car.mount_front[2] = 13.0f;
  car.mount_rear[2] = -12.0f;
  car.ProfileSpeed = 30.0f;
  FrameTime = 0.0167f;
  LateralGripFactor = 0.5f;
  int32_t i = 0;
  for (auto _ : state) {
    const TrackPoint& p = TrackPoints[i];
    car.track.index = i;
    car.track.track_dist = p.dist;
    car.track.line_dist = p.line_dist;
    car.track.line_offset = p.line_offset;
    car.track.lateral = 12.0f;
    std::memcpy(car.track.road_frame, p.frame, sizeof p.frame);
    std::memcpy(car.track.line_frame, p.frame, sizeof p.frame);
    std::memcpy(car.orient, p.frame, sizeof p.frame);
    for (int k = 0; k < 3; k++) car.vel[k] = speed * p.frame[3 * k + 2];
    drive_autopilot(&car, FrameTime);
    benchmark::DoNotOptimize(car.steer_target);
    if (++i == TrackPointCount) i = 0;
  }
  state.counters["track_points"] = double(TrackPointCount);
}

void BM_AutopilotStep(benchmark::State& state) { autopilot_step(state, 25.0f, 1.0f); }
BENCHMARK(BM_AutopilotStep)->Repetitions(5)->ReportAggregatesOnly(true);

// Without grip the look-ahead's speed never falls: the walk goes once round the track.
void BM_AutopilotStepWholeLapLookAhead(benchmark::State& state) { autopilot_step(state, 25.0f, 0.0f); }
BENCHMARK(BM_AutopilotStepWholeLapLookAhead)->Repetitions(5)->ReportAggregatesOnly(true);

// A car with the default body box, upright, heading +z.
void make_car(CarState* car, int32_t slot, float x, float y, float z) {
  std::memset(car, 0, sizeof *car);
  car->slot = slot;
  car->pos[0] = x, car->pos[1] = y, car->pos[2] = z;
  mat3_identity(car->orient);
  const float lo[3] = {-8.75f, 0.0f, -22.875f}, hi[3] = {8.75f, 10.25f, 22.75f};
  const int xs[4] = {1, 1, 0, 0}, zs[4] = {1, 0, 0, 1};
  for (int i = 0; i < 8; i++) {
    float* c = car->box_corner[i];
    c[0] = xs[i % 4] ? hi[0] : lo[0];
    c[1] = i < 4 ? lo[1] : hi[1];
    c[2] = zs[i % 4] ? hi[2] : lo[2];
    car->radius = std::fmax(car->radius, vec3_length(c));
  }
  for (int k = 0; k < 3; k++) car->box_min[k] = lo[k], car->box_max[k] = hi[k];
  car->mass = 1200.0f;
  car->inertia = 1800.0f;
  car->cog[1] = 4.0f;
}

// The car-to-car step of the higher car of a pair that touches nose to tail:
// the first test, the bisection, the contact test and the exchange.
void BM_CarToCarContact(benchmark::State& state) {
  CarCount = 2;
  for (auto _ : state) {
    state.PauseTiming();
    make_car(&Cars[0], 0, 0, 0, 0);
    make_car(&Cars[1], 1, 0.5f, 0.5f, 42.0f);
    Cars[1].vel[2] = -0.5f;  // below the crash sound's threshold
    state.ResumeTiming();
    collide_with_lower_cars(&Cars[1]);
    benchmark::DoNotOptimize(Cars[1].pos);
  }
  CarCount = 0;
}
BENCHMARK(BM_CarToCarContact)->Repetitions(5)->ReportAggregatesOnly(true);

// One box test of two cars that do not touch (the cost every pair pays every frame).
void BM_CarBoxTestApart(benchmark::State& state) {
  CarState a, b;
  make_car(&a, 1, 0.5f, 0.5f, 60.0f);
  make_car(&b, 0, 0, 0, 0);
  float p[3];
  for (auto _ : state) benchmark::DoNotOptimize(car_box_overlap(&a, &b, p));
}
BENCHMARK(BM_CarBoxTestApart)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

#include "app/car_placement.h"
#include "app/session_cars.h"
#include "cars/car_catalogue.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "vehicle/step_car.h"

namespace {

// Two kzl cars on the sample world's road, the higher slot's nose pushed
// gap units into (negative) or away from the lower one's tail.
struct TwoCarWorld {
  BenchWorld world{"dt_bench_two"};
  bool ready = false;
  CarState start[2];
  TwoCarWorld() {
    if (!world.made) return;
    if (!init_graphics(800, 600) || !load_scenario(world.name.c_str(), 0)) return;
    scan_cars();
    if (CarCatalogueCount < 1 || !create_car(0, CarCatalogueList[0]) || !create_car(1, CarCatalogueList[0])) return;
    CarCount = 2;
    place_session_cars();
    // Settle both on their wheels.
    for (int s = 0; s < 200; s++)
      for (int c = 0; c < 2; c++) step_car(&Cars[c], 0.01f);
    start[0] = Cars[0];
    start[1] = Cars[1];
    ready = true;
  }
  ~TwoCarWorld() {
    // set() gives car 1 copies of car 0's mesh and texture handles: each car
    // gets its own back before they are released.
    Cars[0] = start[0];
    Cars[1] = start[1];
    release_session_cars();
    release_scenario();
    release_graphics();
  }
  // Car 1 ahead of car 0, its tail overlap units into car 0's nose, backing
  // into it at 3 m/s.
  void set(float overlap) {
    Cars[0] = start[0];
    Cars[1] = start[0];
    Cars[1].slot = 1;
    const float* o = Cars[0].orient;
    float length = Cars[0].box_max[2] - Cars[0].box_min[2];
    for (int k = 0; k < 3; k++) {
      Cars[1].pos[k] += (length - overlap) * o[3 * k + 2];
      Cars[1].vel[k] = -3.0f * o[3 * k + 2];
    }
    // A little higher and to the side, so that no face lies in a plane of the other box.
    Cars[1].pos[1] += 0.05f;
    for (int k = 0; k < 3; k++) Cars[1].pos[k] += 0.3f * o[3 * k];
  }

};

void two_cars(benchmark::State& state, float overlap) {
  static TwoCarWorld w;
  if (!w.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  for (auto _ : state) {
    w.set(overlap);
    step_car(&Cars[0], 0.01f);
    step_car(&Cars[1], 0.01f);
    benchmark::DoNotOptimize(Cars[1].pos);
  }
  // The lower car's velocity along its heading after the pair's step: pushed
  // backward when the cars touched.
  const float* o = Cars[0].orient;
  state.counters["low_car_vz"] = Cars[0].vel[0] * o[2] + Cars[0].vel[1] * o[5] + Cars[0].vel[2] * o[8];
}

// step_car of both cars of a pair in contact (the higher slot separates itself
// and exchanges momentum), and of the same pair 2 m apart.
void BM_StepCarTwoCarsInContact(benchmark::State& state) { two_cars(state, 3.0f); }
void BM_StepCarTwoCarsApart(benchmark::State& state) { two_cars(state, -20.0f); }
BENCHMARK(BM_StepCarTwoCarsInContact)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepCarTwoCarsApart)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
