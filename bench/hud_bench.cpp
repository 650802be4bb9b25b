// Cost of the HUD per frame at 800 x 600 with the sample world's standard
// textures: draw_hud alone (the CPU time of building and submitting its
// batches) and draw_hud with end_frame (on OpenGL that includes llvmpipe
// rasterising it), on the memory device and on the OpenGL device (Mesa's
// llvmpipe through SDL's offscreen driver when there is no display). Arg 0:
// nothing shown (the frame without a HUD, for comparison); arg 1: the rev
// counter and speed (what a drive shows); arg 2: every overlay on (marker,
// debug lines, measurement, the 33 editor lines).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "app/commands.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/hud.h"
#include "app/session.h"
#include "bench/bench_world.h"
#include "cars/car_spec.h"
#include "graphics/device.h"
#include "platform/plat_window.h"
#include "vehicle/car_state.h"

namespace {

intptr_t window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return plat_window_default_proc(window, message, wparam, lparam);
}

CarSpec Spec = {};

void set_up_car(int64_t shown) {
  bool everything = shown == 2;
  CarCount = 1;
  ViewSlot = 0;
  Cars[0] = CarState{};
  Cars[0].spec = &Spec;
  Cars[0].speed = 27.5f;
  Cars[0].rpm = 4200.0f;
  Cars[0].rpm_limit = 6500.0f;
  Cars[0].gear = 3;
  Cars[0].grip_min = 1.0f;
  FrameTime = 0.0166f;
  ShowSpeedometer = shown > 0;
  DebugTextOn = AccelTestOn = EditorOn = everything;
  Marker = 12;
}

void run(benchmark::State& state, bool gl) {
  BenchWorld world("dt_hud_bench");
  if (!world.made) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  PlatWindow window = nullptr;
  if (gl) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    plat_set_backend(PLAT_BACKEND_SDL);
    plat_window_register_class("HudBench", window_proc);
    window = plat_window_create("HudBench", "hud bench", 0, 0, 800, 600);
    if (window) plat_window_show(window), plat_window_set_windowed(true);
  }
  if ((gl && !window) || !init_graphics(800, 600)) {
    state.SkipWithError("no graphics device");
    if (window) plat_window_destroy(window);
    return;
  }
  set_up_car(state.range(0));
  double hud_s = 0;
  for (auto _ : state) {
    MarkerShowTime = state.range(0) == 2 ? 1.0f : 0.0f;
    plat_gfx_begin_scene();
    auto t0 = std::chrono::steady_clock::now();
    draw_hud();
    hud_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    end_frame();
  }
  state.counters["hud_ms"] = benchmark::Counter(hud_s * 1000.0 / double(state.iterations()));
  release_graphics();
  if (window) plat_window_destroy(window);
  CarCount = 0;
}

void BM_HudMemoryDevice(benchmark::State& state) { run(state, false); }
void BM_HudOpenGL(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_HudMemoryDevice)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudOpenGL)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
