// Frames per second of the sample world at 800 x 600 on the OpenGL device
// (Mesa's llvmpipe through SDL's offscreen driver when there is no display),
// from the driver's eye at every tenth track point along a lap: render_scene
// and end_frame per frame, timed by wall clock, with the renderer's stage
// times and frame statistics. Goal: 60 frames per second or more. The far
// ground is drawn as the program's default draws it;
// DT_GROUND_DETAIL_PIXELS=N sets its pixel limit (0: full detail).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device.h"
#include "graphics/mesh.h"
#include "graphics/scenario.h"
#include "graphics/scene.h"
#include "platform/plat_backend.h"
#include "platform/plat_files.h"
#include "platform/plat_window.h"
#include "tools/worldgen/worldgen.h"
#include "track/track.h"

namespace {

// Eye height above the centre line, world units (1.2 m).
const float EyeHeight = 12.0f;
const int32_t PointStep = 10;

intptr_t window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return plat_window_default_proc(window, message, wparam, lparam);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_SampleWorldLapFromTheDriversEye(benchmark::State& state) {
  worldgen::TrackDescription desc;
  std::string error;
  if (!worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string folder = plat_make_temp_folder("dt_scene_bench_");
  if (folder.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string world = folder + "/world";
  worldgen::WorldOutput out;
  worldgen::WorldSummary summary;
  if (!worldgen::generate_world(desc, world, &out, &summary, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(world);
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
  setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
  plat_set_backend(PLAT_BACKEND_SDL);
  plat_window_register_class("SceneBench", window_proc);
  PlatWindow window = plat_window_create("SceneBench", "scene bench", 0, 0, 800, 600);
  bool ready = window && (plat_window_show(window), plat_window_set_windowed(true), init_graphics(800, 600));
  if (!ready || !load_scenario("Vexar", 0)) {
    state.SkipWithError("no OpenGL device or no sample world");
  } else {
    int32_t pylon = load_mesh_or_warn("stdstuff\\pylon.mox", "stdstuff\\textures");
    int32_t board = load_mesh_or_warn("stdstuff\\Ql_schild_empty.mox", "stdstuff\\textures");
    // The far ground's coarser levels as the program draws them by default
    // ([Display] GroundDetailPixels); DT_GROUND_DETAIL_PIXELS=0: full detail.
    const char* detail = getenv("DT_GROUND_DETAIL_PIXELS");
    const float ground_detail_px = detail ? float(atof(detail)) : 1.0f;
    std::vector<double> frame_ms, stage[SceneStageCount], triangles, draws, changes, objects;
    for (auto _ : state) {
      for (int32_t i = 0; i < TrackPointCount; i += PointStep) {
        const TrackPoint& p = TrackPoints[i];
        for (int k = 0; k < 3; k++) Camera.CameraPos[k] = p.pos[k] + EyeHeight * p.frame[3 * k + 1];
        std::copy(p.frame, p.frame + 9, Camera.CameraOrient);
        SceneFrame f = {p.dist, 500.0f, true, i == 0, pylon, board};
        f.ground_detail_px = ground_detail_px;
        clear_scene_counters();
        auto t0 = std::chrono::steady_clock::now();
        render_scene(f);
        end_frame();
        auto t1 = std::chrono::steady_clock::now();
        frame_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        for (int s = 0; s < SceneStageCount; s++) stage[s].push_back(SceneStatistics.stage_ms[s]);
        triangles.push_back(SceneStatistics.triangles);
        draws.push_back(SceneStatistics.ground_draw_calls);
        changes.push_back(SceneStatistics.state_changes);
        objects.push_back(SceneStatistics.objects_drawn);
      }
    }
    // The first frames compile the shader variants of the driver: reported as worst.
    state.counters["frames"] = double(frame_ms.size());
    state.counters["median_ms"] = percentile(frame_ms, 0.5);
    state.counters["p90_ms"] = percentile(frame_ms, 0.9);
    state.counters["p99_ms"] = percentile(frame_ms, 0.99);
    state.counters["worst_ms"] = percentile(frame_ms, 1.0);
    std::vector<double> steady(frame_ms.begin() + std::min<size_t>(3, frame_ms.size()), frame_ms.end());
    state.counters["worst_after_3_ms"] = percentile(steady, 1.0);
    state.counters["fps_median"] = 1000.0 / std::max(percentile(frame_ms, 0.5), 1e-3);
    state.counters["fps_worst"] = 1000.0 / std::max(percentile(frame_ms, 1.0), 1e-3);
    const char* names[SceneStageCount] = {"stage1_visibility_ms", "stage2_ground_objects_ms", "stage3_screen_ms", "stage4_skid_ms"};
    for (int s = 0; s < SceneStageCount; s++) state.counters[names[s]] = percentile(stage[s], 0.5);
    state.counters["triangles_median"] = percentile(triangles, 0.5);
    state.counters["triangles_max"] = percentile(triangles, 1.0);
    state.counters["ground_draws_median"] = percentile(draws, 0.5);
    state.counters["ground_draws_max"] = percentile(draws, 1.0);
    state.counters["state_changes_median"] = percentile(changes, 0.5);
    state.counters["state_changes_max"] = percentile(changes, 1.0);
    state.counters["objects_median"] = percentile(objects, 0.5);
    state.counters["objects_max"] = percentile(objects, 1.0);
    free_mesh(pylon);
    free_mesh(board);
  }
  release_scene_lists();
  release_scenario();
  if (ready) release_graphics();
  if (window) plat_window_destroy(window);
  std::filesystem::current_path(old_cwd);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SampleWorldLapFromTheDriversEye)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
