// The CPU cost of one headless frame on the sample world with the driver's
// car driving at full throttle (memory device, no rendering): the controller
// poll and the frame with its simulation step and drive log line.
#include "bench/bench_world.h"
#include "app/application.h"
#include "app/car_placement.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/frame.h"
#include "app/session.h"
#include "app/session_cars.h"
#include "cars/car_catalogue.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "input/controllers.h"
#include "input/window_messages.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "tools/worldgen/worldgen.h"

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
  plat_script_load_text("frame 1 axis y 0\n", "bench", nullptr, 0);
  plat_window_register_class("QorxMorvaneWndClass", main_window_proc);
  MainWindow = plat_window_create("QorxMorvaneWndClass", "Qorx_Morvane", 0, 0, 800, 600);
  bool ready = init_graphics(800, 600);
  init_controllers();
  scan_cars();
  ready = ready && CarCatalogueCount > 0 && load_scenario(world.name.c_str(), 0);
  if (ready) {
    read_session_settings();
    LeadCarOn = false;
    ready = create_session_cars(find_catalogue_car("kzl"), false);
  }
  if (!ready) {
    state.SkipWithError("the sample world did not load");
  } else {
    place_session_cars();
    read_run_settings(track_length);
    apply_run_settings_to_cars();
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
    release_session_cars();
  }
  release_scenario();
  release_controllers();
  release_graphics();
  plat_window_destroy(MainWindow);
  plat_script_unload();
}
// Each repetition drives a fresh car for the same number of frames (20 s at 10 ms).
BENCHMARK(BM_HeadlessFrame)->Iterations(2000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
