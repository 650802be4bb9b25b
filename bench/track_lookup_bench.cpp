// Track lookup from the previous result on a 2000-point closed track (a car
// driving along it), and loading the sample world with and without packed
// textures (memory device; the debug lines go to stderr).
#include "bench/bench_world.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "track/track.h"
#include "track/track_curves.h"
#include "track/track_lookup.h"
#include "platform/plat_backend.h"
#include "tools/worldgen/worldgen.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int Points = 2000;
const float Spacing = 20.0f;  // world units between points (2 m)

void put_u32(std::string* s, uint32_t v) {
  for (int b = 0; b < 4; b++) s->push_back(char((v >> (8 * b)) & 0xff));
}
void put_f32(std::string* s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_u32(s, v);
}

// A closed loop: a circle with a slow sideways wave, so the road turns both ways.
std::string wavy_loop_file() {
  std::string s;
  put_u32(&s, Points);
  put_u32(&s, 1);  // closed
  s.append(8, '\0');
  double R = Points * Spacing / (2 * M_PI);
  for (int i = 0; i < Points; i++) {
    double a = 2 * M_PI * i / Points;
    double r = R + 200 * std::sin(7 * a);
    double x = r * std::cos(a), z = r * std::sin(a);
    double a2 = 2 * M_PI * (i + 1) / Points, r2 = R + 200 * std::sin(7 * a2);
    double fx = r2 * std::cos(a2) - x, fz = r2 * std::sin(a2) - z, l = std::hypot(fx, fz);
    fx /= l;
    fz /= l;
    const float rec[16] = {float(x), 0, float(z), float(i * Spacing), 0,
                           float(fz), 0, float(fx), 0, 1, 0, float(-fx), 0, float(fz), 0, float(i * Spacing)};
    for (float f : rec) put_f32(&s, f);
  }
  return s;
}

void BM_LocateOnTrack(benchmark::State& state) {
  std::filesystem::path file = std::filesystem::temp_directory_path() / "dt_bench_track.trk";
  {
    std::string bytes = wavy_loop_file();
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  const float start[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  load_track_file(file.c_str(), start, orient);
  compute_track_curves();
  std::filesystem::remove(file);

  // Positions a car passes at 30 m/s and 60 frames per second: 5 units a
  // frame, 1.5 m right of the centre line.
  std::vector<std::array<float, 3>> path;
  for (int i = 0; i < Points; i++) {
    const TrackPoint& a = TrackPoints[i];
    const TrackPoint& b = TrackPoints[i + 1];
    for (int k = 0; k < 4; k++) {
      float f = k / 4.0f;
      path.push_back({(1 - f) * a.pos[0] + f * b.pos[0] + 15 * a.frame[0], 0,
                      (1 - f) * a.pos[2] + f * b.pos[2] + 15 * a.frame[6]});
    }
  }
  TrackCursor cursor{};
  size_t k = 0;
  for (auto _ : state) {
    const auto& p = path[k];
    locate_on_track(&cursor, p[0], p[1], p[2]);
    benchmark::DoNotOptimize(cursor);
    if (++k == path.size()) k = 0;
  }
  release_track();
}
BENCHMARK(BM_LocateOnTrack)->Repetitions(9)->ReportAggregatesOnly(true);

// The sample world in a temporary working directory with the memory device.
struct SampleWorld {
  BenchWorld bench{"dt_bench_world"};
  bool ready = false;
  SampleWorld() { ready = bench.made && init_graphics(800, 600); }
  ~SampleWorld() {
    release_graphics();
  }
  // Removes the scenario's packed textures, so the next load packs them again.
  void remove_packed_textures() const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(bench.dir / "Scenarios")) {
      if (e.path().extension() == ".ptx") std::filesystem::remove(e.path());
    }
  }
};

void load_and_release(benchmark::State& state, bool cold) {
  static SampleWorld world;
  if (!world.ready) {
    state.SkipWithError("no sample world");
    return;
  }
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      world.remove_packed_textures();
      state.ResumeTiming();
    }
    if (!load_scenario(world.bench.name.c_str(), 0)) state.SkipWithError("load failed");
    release_scenario();
  }
}

// Loading the sample world the first time: every texture is packed.
void BM_LoadScenarioCold(benchmark::State& state) { load_and_release(state, true); }
// Loading it again: the packed textures are read.
void BM_LoadScenarioWarm(benchmark::State& state) { load_and_release(state, false); }
BENCHMARK(BM_LoadScenarioCold)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_LoadScenarioWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace
