// Placing signs, buildings and trees.
#include "tools/worldgen/scenery.h"

#include <cmath>

#include "common/det_math.h"
#include "tools/worldgen/noise.h"
#include "tools/worldgen/objects.h"
#include "tools/worldgen/settings_files.h"

namespace worldgen {

// Fills m with the rows of a rotation about the vertical axis. For example, h = π/2 gives c = 0
// and s = 1, so the rows are (0, 0, 1), (0, 1, 0), (-1, 0, 0): the forward column is (1, 0, 0) and
// the lateral column is (0, 0, -1). Signs and houses pass their yaw, and trees pass 0, which gives
// the identity.
void heading_orientation(double h, float m[9]) {
  float c = float(det_cos(h)), s = float(det_sin(h));
  const float rows[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  for (int k = 0; k < 9; k++) m[k] = rows[k];
}

// Distance along the track of the track point nearest (x, z) metres.
static double nearest_track_s(const TrackDesign& d, const std::vector<CurvePoint>& pts, double x, double z) {
  // Scans every design point by squared distance, so no square root is taken. On a tie the earlier
  // point wins, and an empty list gives 0. pts must hold design_at of each d.point_s in the same
  // order, because the index is shared.
  double best = 1e18, s_best = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    double e = (pts[i].x - x) * (pts[i].x - x) + (pts[i].z - z) * (pts[i].z - z);
    if (e < best) {
      best = e;
      s_best = d.point_s[i];
    }
  }
  return s_best;
}

void place_scenery(const TrackDescription& desc, const TrackDesign& design, const TerrainShape& shape, Scenery* out) {
  *out = Scenery();
  for (const char* name : SignTypeNames) out->types.push_back({name, 0});
  for (const char* name : TreeNames) out->types.push_back({name, 3});
  for (const char* name : HouseNames) out->types.push_back({name, 0});

  std::vector<CurvePoint> pts;
  for (double s : design.point_s) pts.push_back(design_at(design, s));

  // Sign gantries on the centre line, facing the traffic.
  std::vector<Vec3> sign_at;
  for (const PlacedSign& g : design.signs) {
    CurvePoint c = design_at(design, g.s);
    ScenarioObject o{};
    // Lanes 1 ... 5 become types 0 ... 4, and lane 0 becomes type 5, the last name in
    // SignTypeNames.
    o.type = g.lane == 0 ? 5 : g.lane - 1;
    o.pos[0] = c.x * 10;
    o.pos[1] = 0;
    o.pos[2] = c.z * 10;
    o.scale = 1;
    heading_orientation(c.heading, o.orient);
    o.track_dist = g.s * 10;
    out->objects.push_back(o);
    // Kept in metres, at height 0, because the clearance checks for houses and trees below compare
    // metres.
    sign_at.push_back({c.x, 0, c.z});
    MeshBuilder mb = lane_sign_mesh(g.lane, desc.road_width / 2);
    mesh_shadow_triangles(mb, {o.pos[0], 0, o.pos[2]}, c.heading, &out->shadow_triangles);
    out->signs++;
  }

  // Seeded from the description, so the same description places everything the same way. Houses
  // draw from this generator before the trees do, so changing the house count moves every tree.
  Rng rng(uint64_t(desc.seed) * 0x2545F491ull + 0x77);
  const RoadProfile& p = shape.profile;
  // Half extents of the grid in metres: a cell is 1024 world units, or 102.4 m, and half of that
  // is 51.2.
  double half_x = shape.cols * 51.2, half_z = shape.rows * 51.2;
  // Buildings a little back from the road, facing it.
  std::vector<Vec3> house_at;
  // Stops after 4000 tries even when fewer than desc.houses have been placed.
  for (int tries = 0; tries < 4000 && int(house_at.size()) < desc.houses; tries++) {
    double x = rng.range(-half_x, half_x), z = rng.range(-half_z, half_z);
    if (grid_edge_distance(shape, x, z) < 160) continue;
    double d = centre_line_distance(*shape.field, x, z, 200);
    // Keeps a house in a band 14 to 40 m beyond the outer verge. With verge_outer 10, that band is
    // 24 ... 50 m from the centre line.
    if (d < p.verge_outer + 14 || d > p.verge_outer + 40) continue;
    bool clear = true;
    // A house must stand more than 40 m from every other house and more than 30 m from every sign.
    for (const Vec3& h : house_at) clear = clear && det_hypot(h.x - x, h.z - z) > 40;
    for (const Vec3& g : sign_at) clear = clear && det_hypot(g.x - x, g.z - z) > 30;
    if (!clear) continue;
    double s = nearest_track_s(design, pts, x, z);
    CurvePoint c = design_at(design, s);
    // The heading from the nearest track point to the house, so the house's forward axis points
    // away from the road.
    double yaw = det_atan2(x - c.x, z - c.z);  // forward points away from the road, the door towards it
    // The kinds cycle through HOUSE_KINDS in the order the houses are placed.
    HouseKind kind = HouseKind(house_at.size() % HOUSE_KINDS);
    ScenarioObject o{};
    o.type = TypeFirstHouse + kind;
    double y = terrain_mesh_height(shape, x, z);
    o.pos[0] = x * 10;
    o.pos[1] = y * 10;
    o.pos[2] = z * 10;
    o.scale = 1;
    heading_orientation(yaw, o.orient);
    o.track_dist = s * 10;
    out->objects.push_back(o);
    house_at.push_back({x, y, z});
    mesh_shadow_triangles(house_mesh(kind), {o.pos[0], o.pos[1], o.pos[2]}, yaw, &out->shadow_triangles);
  }
  out->houses = int(house_at.size());

  // Trees: one chance per 10 m square, more in clumps, pines in stands.
  const double cell = 10;
  // desc.trees is taken per 10,000 m². For example, 50 gives 50 × 100 / 10000 = 0.5 per square
  // before the clump factor, which runs from 0 to 2.
  double chance = desc.trees * cell * cell / 10000;
  for (double z = -half_z + cell / 2; z < half_z; z += cell) {
    for (double x = -half_x + cell / 2; x < half_x; x += cell) {
      double clump = 2 * smoothstep(-0.25, 0.45, fractal_noise(desc.seed * 41 + 1, x / 160, z / 160, 3));
      // All five draws are made for every square before any test, so each square always consumes
      // the same numbers. A square that is rejected does not shift the draws of the squares after
      // it.
      double roll = rng.uniform(), jx = rng.range(-4, 4), jz = rng.range(-4, 4), pick = rng.uniform(), size = rng.range(0.75, 1.3);
      if (roll >= chance * clump) continue;
      double tx = x + jx, tz = z + jz;
      if (grid_edge_distance(shape, tx, tz) < 105) continue;
      if (centre_line_distance(*shape.field, tx, tz, p.verge_outer + 5) < p.verge_outer + 5) continue;
      bool clear = true;
      for (const Vec3& h : house_at) clear = clear && det_hypot(h.x - tx, h.z - tz) > 16;
      for (const Vec3& g : sign_at) clear = clear && det_hypot(g.x - tx, g.z - tz) > 14;
      if (!clear) continue;
      // A second noise field marks the pine stands, where its value is above 0.12. Elsewhere the
      // tree is an oak when pick < 0.6 and a birch otherwise.
      TreeKind kind = fractal_noise(desc.seed * 43 + 2, tx / 120, tz / 120, 2) > 0.12 ? TREE_PINE
                      : pick < 0.6                                                     ? TREE_OAK
                                                                                       : TREE_BIRCH;
      ScenarioObject o{};
      o.type = TypeFirstTree + kind;
      double y = terrain_mesh_height(shape, tx, tz);
      o.pos[0] = tx * 10;
      o.pos[1] = y * 10;
      o.pos[2] = tz * 10;
      o.scale = size;
      heading_orientation(0, o.orient);
      o.track_dist = nearest_track_s(design, pts, tx, tz) * 10;
      out->objects.push_back(o);
      double ch, cr;
      tree_crown(kind, &ch, &cr);
      // The crown is cast as a sphere raised ch × size above the trunk's base, with radius cr ×
      // size.
      out->shadow_spheres.push_back({{o.pos[0], o.pos[1] + ch * size, o.pos[2]}, cr * size});
      out->trees++;
    }
  }
}

}  // namespace worldgen
