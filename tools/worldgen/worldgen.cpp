// The order of generating a world: the track, the ground, what stands on it,
// its shadows, then every file.
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/car_meshes.h"
#include "tools/worldgen/worldgen.h"

#include <cmath>

#include "tools/worldgen/cars.h"
#include "tools/worldgen/objects.h"
#include "tools/worldgen/scenario_files.h"
#include "tools/worldgen/scenery.h"
#include "tools/worldgen/settings_files.h"
#include "tools/worldgen/shadows.h"
#include "tools/worldgen/std_assets.h"
#include "tools/worldgen/terrain.h"
#include "tools/worldgen/track_design.h"
#include "tools/worldgen/world_textures.h"

namespace worldgen {

// Towards the sun: from the south-west, about 49 degrees high.
static const Vec3 SunDirection = normalised({-0.5, 0.75, -0.45});
// World units per column and row of the shadow map (4 m).
static const double ShadowTexel = 40;

static bool write_mesh(WorldOutput* out, const std::string& path, const MeshBuilder& mb) {
  // Replaces everything after the last dot: "Objects\Pine.mox" becomes "Objects\Pine.MTL". A path
  // without a dot gets ".MTL" appended. The material file is written only if the mesh was written.
  std::string mtl = path.substr(0, path.rfind('.')) + ".MTL";
  return out_write(out, path, mox_bytes(mb)) && out_write_text(out, mtl, mtl_text(mb));
}

static bool write_scenario(WorldOutput* out, const TrackDescription& desc, const TrackDesign& design, const Ground& ground,
                           const Scenery& scenery, const ShadowMapData& shadow, WorldSummary* summary, std::string* error) {
  ScenarioData data;
  CurvePoint start = design_at(design, design.start_s);
  // Design metres times 10 give world units (ShadowTexel 40 is 4 m). The height is fixed at 12
  // units.
  data.start_pos[0] = float(start.x * 10);
  data.start_pos[1] = 12;
  data.start_pos[2] = float(start.z * 10);
  heading_orientation(start.heading, data.start_orient);
  data.sun[0] = float(SunDirection.x);
  data.sun[1] = float(SunDirection.y);
  data.sun[2] = float(SunDirection.z);
  data.ground = &ground;
  data.types = scenery.types;
  data.objects = scenery.objects;
  // Asphalt keeps tyre marks; grass and dirt throw dust and hold less.
  data.surfaces = {{"Asphalt", 0, 100, 100, 1}, {"Grass", 25, 60, 60, 0}, {"Gravel", 50, 75, 75, 0}};
  // The dirt texture uses the gravel surface, and meadow shares grass.
  const int16_t surface_of[4] = {0, 1, 2, 1};  // asphalt, grass, dirt, meadow
  for (int k = 0; k < 4; k++) data.texture_surface[k] = surface_of[k];
  ScenarioBytes files;
  // The scenario files are built in memory and their counts recorded before anything is written.
  if (!build_scenario_files(data, &files, error)) return false;
  summary->cells = files.cells;
  summary->quads = files.quads;
  summary->triangles = files.triangles;
  summary->vertex_groups = files.vertex_groups;

  const std::string dir = "Scenarios\\" + desc.name + "\\", base = dir + desc.name;
  // The && chain stops at the first failed write, and every later loop tests ok, so nothing is
  // written after a failure.
  bool ok = out_write(out, base + ".lvl", files.lvl) && out_write(out, base + ".vtx", files.vtx) &&
            out_write(out, base + ".idx", files.idx) && out_write(out, base + ".qad", files.qad) &&
            out_write(out, dir + "Tracks\\" + desc.name + "_01.trk", trk_bytes(design)) &&
            out_write(out, dir + "Extra\\ShdwMap.smp", smp_bytes(shadow)) &&
            out_write(out, dir + "Extra\\clouds1.tga", tga_bytes(clouds_texture(desc.seed), 24)) &&
            out_write(out, dir + "extra\\envmap.tga", tga_bytes(panorama_texture(desc.seed), 24));
  // Ground textures, in the order of the .qad file's list.
  Image ground_tex[4] = {asphalt_texture(desc.seed, desc.road_width, desc.lane_width), grass_texture(desc.seed),
                         dirt_texture(desc.seed), meadow_texture(desc.seed)};
  for (int k = 0; k < 4 && ok; k++)
    ok = out_write(out, dir + "Textures\\" + GroundTextureNames[k] + ".tga", tga_bytes(ground_tex[k], k == TEX_ASPHALT ? 32 : 24));
  // Object meshes and their textures.
  for (int lane = 0; lane <= 5 && ok; lane++) {
    // Lane 0, the sign without pylons, is type 5; lanes 1 ... 5 are types 0 ... 4.
    int type = lane == 0 ? 5 : lane - 1;
    ok = write_mesh(out, dir + "Objects\\" + scenery.types[size_t(type)].name + ".mox", lane_sign_mesh(lane, desc.road_width / 2));
  }
  for (int f = 0; f < 4 && ok; f++)
    ok = out_write(out, dir + "Objects\\Textures\\" + PanelTextures[f], tga_bytes(panel_texture(f), 24));
  // An 8 x 8 plain white texture.
  ok = ok && out_write(out, dir + "Objects\\Textures\\" + PlainTexture, tga_bytes(Image(8, 8, {1, 1, 1, 1}), 24));
  for (int k = 0; k < TREE_KINDS && ok; k++) {
    ok = write_mesh(out, dir + "Objects\\" + TreeNames[k] + ".mox", tree_mesh(TreeKind(k))) &&
         out_write(out, dir + "Objects\\Textures\\" + TreeNames[k] + ".tga", tga_bytes(tree_texture(k, desc.seed), 32));
  }
  // Indexed by building_texture's kind: 0 plaster ... 4 corrugated sheet.
  const char* building_tex[5] = {"wall_plaster.tga", "wall_brick.tga", "wall_planks.tga", "roof_tiles.tga", "roof_sheet.tga"};
  for (int k = 0; k < HOUSE_KINDS && ok; k++) ok = write_mesh(out, dir + "Objects\\" + HouseNames[k] + ".mox", house_mesh(HouseKind(k)));
  for (int k = 0; k < 5 && ok; k++)
    ok = out_write(out, dir + "Objects\\Textures\\" + building_tex[k], tga_bytes(building_texture(k, desc.seed), 24));
  // out->error holds the message of the failed write.
  if (!ok) *error = out->error;
  return ok;
}

bool generate_world(const TrackDescription& desc, const std::string& out_dir, WorldOutput* out, WorldSummary* summary,
                    std::string* error) {
  *summary = WorldSummary();
  TrackDesign design;
  // The centre line comes first: design_track's error names the offending line.
  if (!design_track(desc, &design, error)) return false;
  summary->track_metres = design.length;
  summary->track_point_total = int(design.point_s.size());

  RoadProfile profile = road_profile(desc.road_width);
  CentreLineField field;
  build_centre_line_field(design, &field);
  TerrainShape shape{desc.seed, desc.hills, 0, 0, profile, &field};
  // Grid size follows from the designed track and the road profile; the check below runs before
  // any ground is built.
  grid_for_track(design, profile, &shape.cols, &shape.rows);
  // A world of at most 100 x 100 cells keeps within the vertex groups and a
  // modest memory; refuse before building anything.
  if (shape.cols > 100 || shape.rows > 100) {
    *error = "the track and its surroundings span " + std::to_string(shape.cols) + " x " + std::to_string(shape.rows) +
             " grid cells of 102.4 m; a world is at most 100 x 100 (10.24 km across)";
    return false;
  }
  Ground ground;
  build_ground(design, shape, &ground);

  Scenery scenery;
  place_scenery(desc, design, shape, &scenery);
  summary->signs = scenery.signs;
  summary->trees = scenery.trees;
  summary->houses = scenery.houses;

  ShadowMapData shadow;
  // The shadows need the finished ground and the scenery's shadow shapes; shade_ground then
  // darkens the ground from that map, so this order is fixed.
  build_shadow_map(ground, scenery.shadow_triangles, scenery.shadow_spheres, SunDirection, ShadowTexel, &shadow);
  shade_ground(&ground, shadow);

  // The output opens only after every computed step succeeded, so a description that cannot be
  // built writes nothing.
  if (!out_open(out, out_dir)) {
    *error = out->error;
    return false;
  }
  CarDesign cars[2] = {kzl_design(), vtr_design()};
  bool ok = out_write_text(out, "Config.ini", config_ini(desc)) && out_write_text(out, "Strecken.ini", strecken_ini(design)) &&
            out_write_text(out, "SpeedProfile.txt", speed_profile(desc)) &&
            out_write_text(out, "SpurProfile.txt", lane_profile(design)) &&
            out_write_text(out, "SchildTypen.ini", schild_typen_ini()) &&
            write_std_assets(out, desc.road_width / 2, cars[0].rpm_max) && write_car(out, cars[0]) && write_car(out, cars[1]);
  if (!ok) {
    *error = out->error;
    return false;
  }
  // The scenario comes last and fills the remaining summary counts.
  return write_scenario(out, desc, design, ground, scenery, shadow, summary, error);
}

}  // namespace worldgen
