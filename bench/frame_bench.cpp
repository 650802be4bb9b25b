// The CPU cost of one headless frame on the sample world with the driver's
// car driving at full throttle (memory device, no rendering): the controller
// poll and the frame with its simulation step and drive log line.
#include "bench/bench_world.h"
#include "bench/bench_drive.h"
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

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_HeadlessFrame(benchmark::State& state) {
  BenchWorld world("dt_bench_frame");
  if (!world.made) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  plat_clock_set_virtual(true);
  // Full accelerator from the first frame; the drive never ends by itself.
  if (!open_bench_drive(world.name, "frame 1 axis y 0\n", false)) {
    state.SkipWithError("the sample world did not load");
  } else {
    open_drive_log();
    FixedFrameMs = 10;
    FrameTime = 0.02f;
    uint32_t frames = 0;
    for (auto _ : state) {
      plat_clock_advance(FixedFrameMs);
      advance_drive_log_clock(FixedFrameMs);
      poll_controllers(FrameTime);
      run_frame();
      frames++;
    }
    state.counters["speed_kmh"] = Cars[0].speed * 3.6f;
    state.counters["frames"] = frames;
    close_drive_log();
  }
  close_bench_drive();
}
// Each repetition drives a fresh car for the same number of frames (20 s at 10 ms).
BENCHMARK(BM_HeadlessFrame)->Iterations(2000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
