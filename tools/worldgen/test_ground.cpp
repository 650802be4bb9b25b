// The flat test ground: two upward triangles per grid cell, all asphalt.
#include "tools/worldgen/test_ground.h"

#include <cmath>
#include <vector>

#include "tools/worldgen/image.h"
#include "tools/worldgen/scenario_files.h"
#include "tools/worldgen/shadows.h"
#include "tools/worldgen/terrain.h"
#include "tools/worldgen/track_description.h"
#include "tools/worldgen/track_design.h"

namespace worldgen {

// A grid cell is 1024 world units, 102.4 m at 0.1 m per unit.
static const double CellUnits = 1024.0;  // world units per grid cell

bool write_test_ground(WorldOutput* out, const std::string& name, double size_m) {
  // An odd number of cells centres the middle cell on the origin.
  int n = int(std::ceil(size_m * 10.0 / CellUnits));
  // Sizes of zero or less still give one cell, and an even count grows by one. For example, 200 m
  // is 2000 units; 2000 / 1024 rounds up to 2, which becomes 3 cells, 307.2 m a side.
  if (n < 1) n = 1;
  if (n % 2 == 0) n++;
  Ground ground;
  ground.cols = ground.rows = n;
  ground.profile = road_profile(12.8);
  // The same corner offset serves both x and z, so the square spans -n/2 to n/2 cells on both
  // axes; with 3 cells that is -1536 to 1536 units.
  const double x0 = -0.5 * n * CellUnits;
  // Vertices go row by row, n + 1 to a row, in the order that at() indexes them. Height, layer
  // weights and shade stay 0 from the value initialisation.
  for (int r = 0; r <= n; r++) {
    for (int c = 0; c <= n; c++) {
      GroundVertex v{};
      v.x = x0 + c * CellUnits;
      v.z = x0 + r * CellUnits;
      v.normal = {0, 1, 0};
      // Texture coordinates count cells, so the texture repeats once per cell.
      v.u = float(c);
      v.v = float(r);
      ground.vertices.push_back(v);
    }
  }
  auto at = [n](int c, int r) { return uint32_t(r * (n + 1) + c); };
  for (int r = 0; r < n; r++) {
    for (int c = 0; c < n; c++) {
      // (v1 - v0) x (v2 - v0) points up for both.
      ground.triangles.push_back({{at(c, r), at(c, r + 1), at(c + 1, r + 1)}, GROUND_ROAD});
      ground.triangles.push_back({{at(c, r), at(c + 1, r + 1), at(c + 1, r)}, GROUND_ROAD});
    }
  }

  // Only the start height and the orientation matrix are set; the rest of the scenario data stays
  // zero.
  ScenarioData data{};
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) data.start_orient[k] = identity[k];
  data.start_pos[1] = 20.0f;
  const Vec3 sun = {0.36, 0.86, 0.36};
  data.sun[0] = float(sun.x);
  data.sun[1] = float(sun.y);
  data.sun[2] = float(sun.z);
  data.ground = &ground;
  data.surfaces = {{"Asphalt", 0, 100, 100, 1}};
  for (int k = 0; k < 4; k++) data.texture_surface[k] = 0;
  ScenarioBytes files;
  std::string error;
  if (!build_scenario_files(data, &files, &error)) {
    out->error = error;
    return false;
  }

  // design_track rejects tracks shorter than 300 m, so this straight is exactly the shortest open
  // road it accepts.
  TrackDescription desc;
  if (!parse_track_description("name " + name + "\nclosed no\nstraight 300\n", &desc, &error)) {
    out->error = error;
    return false;
  }
  TrackDesign design;
  if (!design_track(desc, &design, &error)) {
    out->error = error;
    return false;
  }

  ShadowMapData shadow;
  build_shadow_map(ground, {}, {}, sun, CellUnits, &shadow);

  const std::string dir = "Scenarios\\" + name + "\\";
  const std::string base = dir + name;
  // The && chain stops at the first write that fails, so the files after it are not written.
  bool ok = out_write(out, base + ".lvl", files.lvl) && out_write(out, base + ".vtx", files.vtx) &&
            out_write(out, base + ".idx", files.idx) && out_write(out, base + ".qad", files.qad) &&
            out_write(out, dir + "Tracks\\" + name + "_01.trk", trk_bytes(design)) &&
            out_write(out, dir + "Extra\\ShdwMap.smp", smp_bytes(shadow));
  for (int k = 0; ok && k < 4; k++)
    ok = out_write(out, dir + "Textures\\" + GroundTextureNames[k] + ".tga", tga_bytes(Image(8, 8, rgb(90, 90, 90)), 24));
  return ok;
}

}  // namespace worldgen
