// Loading and releasing the world of a scenario: the stages in their order,
// with their progress lines and memory reports.
#include "graphics/scenario.h"

#include "common/services.h"
#include "graphics/device.h"
#include "graphics/environment_cube.h"
#include "graphics/ground_lod.h"
#include "track/ground_index.h"
#include "graphics/mesh.h"
#include "graphics/scenario_geometry.h"
#include "graphics/scenario_load.h"
#include "graphics/scenario_objects.h"
#include "graphics/scenario_tables.h"
#include "graphics/shadow_map.h"
#include "graphics/texture.h"
#include "platform/plat_files.h"
#include "platform/plat_os.h"
#include "track/track.h"
#include "track/track_curves.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// The start view of the level file in hand; the track file falls back on it.
static StartView LevelStart = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};

// Bytes to megabytes (2^-20).
static const double BytesToMb = 1.0 / 1048576.0;

// The .lvl path with its extension replaced ("vtx", "idx", "qad").
static void sibling_path(const char* lvl, const char* ext, char out[256]) {
  std::snprintf(out, 256, "%s", lvl);
  size_t n = std::strlen(out);
  std::memcpy(out + n - 3, ext, 3);
}

// Everything read while the .qad file is open: the tables, the object types
// with their meshes, the surface types, the textures and the quads' slots.
static bool read_quad_file(const char* path) {
  BinaryReader r;
  if (!reader_open(&r, path)) return false;
  QadHeader h;
  char(*texture_names)[32] = nullptr;
  char(*object_names)[32] = nullptr;
  bool damaged = !read_qad_header(&r, &h);
  bool ok = !damaged && allocate_world_tables(h);
  if (ok) {
    texture_names = static_cast<char(*)[32]>(calloc(size_t(h.textures) + 1, 32));
    ok = texture_names != nullptr;
  }
  if (ok) {
    damaged = !read_names(&r, h.textures, texture_names);
    ok = !damaged;
  }
  if (ok && h.object_type_total > 0) {
    debug_print(" Objects...\n");
    object_names = static_cast<char(*)[32]>(calloc(size_t(h.object_type_total), 32));
    ok = object_names != nullptr;
    if (ok) {
      damaged = !read_names(&r, h.object_type_total, object_names) || !load_object_types(&r, object_names, h.object_type_total);
      ok = !damaged;
    }
  }
  if (ok) {
    damaged = !read_world_tables(&r, h) || !read_surface_types(&r, h.surface_types);
    ok = !damaged;
  }
  if (ok) {
    report_memory_usage();
    debug_print(" Textures...\n");
    int16_t mapping[ScenarioTextureLimit];
    load_world_textures(texture_names, h.textures, mapping);
    map_ground_textures(mapping, h.textures);
  }
  free(object_names);
  free(texture_names);
  reader_close(&r);
  if (damaged) report_damaged_file(path);
  return ok;
}

bool load_scenario(const char* name, int32_t track_index) {
  if (!name) return false;
  World.desert_flag = strcasecmp(name, "nevada") == 0;
  World.sky_colour = World.desert_flag ? DesertSky : NormalSky;
  std::snprintf(World.scenario_name, sizeof World.scenario_name, "%s", name);

  char lvl[256], path[256];
  // A scenario that is not there is said once, by its folder, instead of by
  // the first of its files that fails to load.
  if (!scenario_path(path, "Scenarios\\%s", name)) return false;
  if (!plat_folder_exists(path)) {
    debug_printf("Scenario \"%s\": there is no folder \"%s\" in the working directory\n", name, path);
    return false;
  }
  if (!scenario_path(lvl, "Scenarios\\%s\\%s.lvl", name, name)) return false;
  debug_printf("Loading Scenario \"%s\"\n", lvl);
  report_memory_usage();
  uint64_t free_at_start = LastFreeMemory;

  debug_print("Loading clouds & Shadowmap...\n");
  if (scenario_path(path, "Scenarios\\%s\\Extra\\clouds1.tga", name)) {
    World.cloud_texture = load_texture_or_warn(path, nullptr, false, nullptr);
  }
  if (!scenario_path(path, "Scenarios\\%s\\Extra\\ShdwMap.smp", name)) return false;
  // The shadow map is optional: a damaged one (short, fewer than 2 x 2
  // depths) is left out with the warning, as if it were missing.
  if (!load_shadow_map(path)) report_damaged_file(path);

  float sun[3];
  if (!read_level_file(lvl, &LevelStart, sun)) return false;
  set_camera(LevelStart.pos, LevelStart.orient);
  std::memcpy(SunDir, sun, sizeof sun);
  for (int i = 0; i < EnvCubeCount; i++)
    build_environment_cube(EnvCubes[i], SunDir[0], SunDir[1], SunDir[2], i, World.scenario_name);

  report_memory_usage();
  debug_print(" Trackdata...\n");
  if (!scenario_path(path, "Scenarios\\%s\\Tracks\\%s_%02lld.trk", name, name, (long long)track_index + 1)) {
    return false;
  }
  if (!load_track_file(path, LevelStart.pos, LevelStart.orient)) {
    report_damaged_file(path);
    return false;
  }

  report_memory_usage();
  debug_print(" Vertices...\n");
  sibling_path(lvl, "vtx", path);
  if (!read_vertex_file(path)) return false;

  report_memory_usage();
  debug_print(" Indices...\n");
  sibling_path(lvl, "idx", path);
  if (!read_index_file(path)) return false;

  report_memory_usage();
  debug_print(" Quads & more...\n");
  sibling_path(lvl, "qad", path);
  if (!read_quad_file(path)) return false;
  if (!assign_loaded_vertex_groups()) {
    report_damaged_file(path);
    return false;
  }
  build_ground_index();
  // The coarser ground for far cells, kept beside the scenario in
  // "<name>.lod"; the physics keeps the full ground.
  std::vector<uint16_t> lod_indices;
  sibling_path(lvl, "lod", path);
  if (!build_ground_lod(path, uint32_t(Ground.world_index_count), &lod_indices) ||
      !add_world_indices(lod_indices.data(), uint32_t(lod_indices.size()))) {
    return false;
  }

  report_memory_usage();
  debug_print(" Melt Billboards...\n");
  if (!merge_billboards()) return false;

  report_memory_usage();
  debug_print(" Kurvrads...\n");
  compute_track_curves();

  report_memory_usage();
  uint64_t total = 0, free_now = 0;
  plat_memory_status(&total, &free_now);
  debug_printf("--- ScenarioMemory: %.2f Mb\n", double(int64_t(free_at_start - free_now)) * BytesToMb);

  read_sign_settings();
  place_objects_on_track();
  return true;
}

void release_scenario() {
  release_scenario_tables();
  release_ground_index();
  release_ground_lod();
  release_ground();
  release_track();
  release_shadow_map();
}
