// The frame rate of the sample world drawn by OpenGL (llvmpipe without a GPU;
// SDL's offscreen driver when there is no display) at 800 x 600 from the
// chase camera behind the driver's car, with the lead car ahead, tyre marks
// from a full stop and smoke from the wheels spinning off again in view. One
// benchmark iteration is one whole frame of the program (controller poll and
// run_frame: simulation, scene, cars, particles, sound cues, HUD, present),
// timed on the wall clock; the simulation steps 50 ms per frame, so every run
// draws the same drive. Counters: median and worst frame, and the program's
// own stage times for drawing the cars (CarsTime) and the tyre marks plus the
// particles (ParticleTime), as means and as shares of the mean frame. Arg 1
// runs with the HUD on (Config.ini [Display] Tacho=1), arg 0 without it.
#include "bench/bench_world.h"
#include "bench/bench_drive.h"
#include "app/autopilot.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/frame.h"
#include "app/session.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "track/track.h"
#include "vehicle/car_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

const uint32_t StepMs = 50;   // simulated time per frame
const int32_t DriveFrames = 400;
// Full throttle (the rear wheels spin and smoke), a full stop from the
// speed limit (tyre marks), full throttle again with the marks behind.
const char* const DriveScript =
    "frame 1 axis x 32768\nframe 1 axis y 0\nframe 150 axis y 65535\nframe 220 axis y 0\n";

void BM_ChaseCameraFrame(benchmark::State& state) {
  BenchWorld world("dt_bench_cars");
  if (!world.made) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  plat_set_backend(PLAT_BACKEND_SDL);
  plat_window_set_windowed(true);
  plat_clock_set_virtual(false);  // the stage times read the real clock
  if (!open_bench_drive(world.name, DriveScript, true)) {
    state.SkipWithError("the sample world did not load (no OpenGL?)");
  } else {
    reset_driving_task();
    CameraMode = 1;
    ShowSpeedometer = state.range(0) != 0;
    FirstFrame = true;
    FrameTime = float(StepMs) * 0.001f;
    std::vector<double> frame_ms;
    double cars_ms = 0, effects_ms = 0;
    int32_t smoky_frames = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      advance_drive_log_clock(StepMs);
      poll_controllers(FrameTime);
      run_frame();
      auto end = std::chrono::steady_clock::now();
      frame_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      cars_ms += CarsTime;
      effects_ms += ParticleTime;
      smoky_frames += ParticleCount > 0 ? 1 : 0;
    }
    if (!frame_ms.empty()) {
      double n = double(frame_ms.size()), mean = 0;
      for (double t : frame_ms) mean += t / n;
      std::vector<double> sorted = frame_ms;
      std::sort(sorted.begin(), sorted.end());
      state.counters["median_ms"] = sorted[sorted.size() / 2];
      state.counters["worst_ms"] = sorted.back();
      state.counters["median_fps"] = 1000.0 / sorted[sorted.size() / 2];
      state.counters["cars_ms"] = cars_ms / n;
      state.counters["effects_ms"] = effects_ms / n;
      state.counters["cars_share"] = cars_ms / n / mean;
      state.counters["effects_share"] = effects_ms / n / mean;
      state.counters["smoky_frames"] = smoky_frames;
      state.counters["skid_segments"] = SkidRingCount;
      state.counters["lead_gap_m"] = (Cars[1].track.track_dist - Cars[0].track.track_dist) * 0.1f;
    }
  }
  close_bench_drive();
}
BENCHMARK(BM_ChaseCameraFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(DriveFrames)
    ->Repetitions(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
