// Writing the scenario's binary files.
#include "tools/worldgen/scenario_files.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/det_math.h"
#include "track/ground.h"
#include "tools/worldgen/output.h"

namespace worldgen {

const char* const GroundTextureNames[4] = {"asphalt", "grass", "dirt", "meadow"};

// Planar texture scale of the three terrain layers: one repeat per this many
// world units.
static const double LayerRepeat[3] = {192, 128, 256};

uint8_t weight_byte(float w) {
  if (w <= 0) return 111;
  return uint8_t(112 + std::lround(32 * std::min(1.0f, w)));
}

static uint32_t pack_normal(Vec3 n) {
  auto c = [](double v) { return uint32_t(std::lround((std::clamp(v, -1.0, 1.0) + 1) / 2 * 255)); };
  return 0xFF000000u | c(n.x) << 16 | c(n.y) << 8 | c(n.z);
}

static int cell_of(double v, int count) {
  int c = int(std::floor(v / 1024 + 0.5)) + count / 2;
  return std::clamp(c, 0, count - 1);
}

struct CellBuild {
  std::vector<uint32_t> tris[2];  // ground triangle numbers by kind
  int group = 0;
  std::vector<uint32_t> verts;    // ground vertex numbers in local order
  std::map<uint32_t, uint16_t> local;
};

// The ground's triangles sorted into grid cells, each cell's vertices
// numbered locally and the cells packed into vertex groups of at most 65535
// vertices, in cell order.
struct CellLayout {
  std::vector<CellBuild> cells;
  int last_group = 0;
  std::vector<size_t> group_count = std::vector<size_t>(VertexGroupLimit, 0);
};

static bool lay_out_cells(const Ground& g, CellLayout* out, std::string* error) {
  int ncells = g.cols * g.rows;
  if (ncells > CellLimit) {
    *error = "the world needs more than 65536 grid cells";
    return false;
  }
  std::vector<CellBuild>& cells = out->cells;
  cells.assign(static_cast<size_t>(ncells), CellBuild{});
  for (uint32_t t = 0; t < g.triangles.size(); t++) {
    const GroundTriangle& tri = g.triangles[t];
    double cx = 0, cz = 0;
    for (uint32_t v : tri.v) {
      cx += g.vertices[v].x / 3;
      cz += g.vertices[v].z / 3;
    }
    int c = cell_of(cx, g.cols), r = cell_of(cz, g.rows);
    cells[size_t(r * g.cols + c)].tris[tri.kind].push_back(t);
  }
  // Local vertices per cell and vertex groups filled in cell order.
  int group = 0;
  size_t group_fill = 0;
  for (CellBuild& cb : cells) {
    for (int k = 0; k < 2; k++) {
      for (uint32_t t : cb.tris[k]) {
        for (uint32_t v : g.triangles[t].v) {
          if (cb.local.count(v)) continue;
          cb.local[v] = uint16_t(cb.verts.size());
          cb.verts.push_back(v);
        }
      }
    }
    if (cb.verts.size() > 65535) {
      *error = "a grid cell holds more than 65535 vertices";
      return false;
    }
    if (group_fill + cb.verts.size() > 65535) {
      group++;
      group_fill = 0;
    }
    if (group >= VertexGroupLimit) {
      *error = "the world needs more than 64 vertex groups";
      return false;
    }
    // Indices are relative to the start of the group: shift this cell's.
    for (auto& kv : cb.local) kv.second = uint16_t(kv.second + group_fill);
    cb.group = group;
    group_fill += cb.verts.size();
    out->group_count[size_t(group)] = group_fill;
  }
  out->last_group = group;
  return true;
}

// .vtx: counts, then each group's vertices in cell order.
static std::string vertex_file(const Ground& g, const CellLayout& layout) {
  ByteWriter vtx;
  for (int k = 0; k < VertexGroupLimit; k++) vtx.i32(int32_t(layout.group_count[size_t(k)]));
  for (int gr = 0; gr <= layout.last_group; gr++) {
    for (const CellBuild& cb : layout.cells) {
      if (cb.group != gr) continue;
      for (uint32_t vi : cb.verts) {
        const GroundVertex& v = g.vertices[vi];
        vtx.f32(float(v.x));
        vtx.f32(float(v.y));
        vtx.f32(float(v.z));
        vtx.u32(pack_normal(v.normal));
        vtx.f32(v.u);
        vtx.f32(v.v);
        // The ground contact reads the same bytes to mix the surface under a
        // wheel: red = layer 2, green = layer 3.
        vtx.u32(uint32_t(weight_byte(v.shade)) << BlendShadeShift | uint32_t(weight_byte(v.w2)) << BlendLayer2Shift |
                uint32_t(weight_byte(v.w3)) << BlendLayer3Shift);
        vtx.u32(0xFFFFFFFFu);
      }
    }
  }
  return vtx.s;
}

// The ground tables of the .qad file and the index list, cell by cell.
struct GroundRecords {
  ByteWriter idx_body, quads, normals, grid;
  uint32_t tri_total = 0, quad_total = 0;
};

// Offset of the placed-object fields (first, count) in a cell record.
static const size_t CellObjectsOffset = 36;

static void write_ground_records(const Ground& g, const CellLayout& layout, GroundRecords* out) {
  ByteWriter& idx_body = out->idx_body;
  ByteWriter& quads = out->quads;
  ByteWriter& normals = out->normals;
  ByteWriter& grid = out->grid;
  uint32_t& tri_total = out->tri_total;
  uint32_t& quad_total = out->quad_total;
  for (const CellBuild& cb : layout.cells) {
    uint32_t first_quad = quad_total;
    Vec3 lo{1e18, 1e18, 1e18}, hi{-1e18, -1e18, -1e18};
    for (uint32_t vi : cb.verts) {
      const GroundVertex& v = g.vertices[vi];
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // The road first, then the three-layer ground.
    for (int kind : {int(GROUND_ROAD), int(GROUND_TERRAIN)}) {
      const std::vector<uint32_t>& list = cb.tris[kind];
      if (list.empty()) continue;
      for (uint32_t t : list) {
        const GroundTriangle& tri = g.triangles[t];
        // The normal of the triangle as stored: from the single-precision positions.
        float f[3][3];
        for (int k = 0; k < 3; k++) {
          idx_body.u16(cb.local.at(tri.v[k]));
          const GroundVertex& v = g.vertices[tri.v[k]];
          f[k][0] = float(v.x);
          f[k][1] = float(v.y);
          f[k][2] = float(v.z);
        }
        Vec3 p[3];
        for (int k = 0; k < 3; k++) p[k] = {f[k][0], f[k][1], f[k][2]};
        Vec3 n = normalised(cross(p[1] - p[0], p[2] - p[0]));
        normals.f32(float(n.x));
        normals.f32(float(n.y));
        normals.f32(float(n.z));
      }
      quads.i32(int32_t(tri_total));
      quads.i32(int32_t(list.size()));
      if (kind == GROUND_ROAD) {
        // Asphalt through the reflecting path with the sun's glint.
        for (int k = 0; k < 3; k++) quads.i16(TEX_ASPHALT);
        quads.i16(3 << 4);
        quads.i16(0);
        quads.i16(int16_t(cb.group));
        quads.zeros(96);
        for (int k = 0; k < 3; k++) quads.i32(0);
      } else {
        quads.i16(TEX_GRASS);
        quads.i16(TEX_DIRT);
        quads.i16(TEX_MEADOW);
        quads.i16(0 << 4);
        quads.i16(1);
        quads.i16(int16_t(cb.group));
        // Planar texture coordinates: u = x / repeat, v = z / repeat.
        for (int k = 0; k < 3; k++) {
          float s = float(1 / LayerRepeat[k]);
          const float c[8] = {s, 0, 0, 0, 0, 0, s, 0};
          for (float v : c) quads.f32(v);
        }
        for (int k = 0; k < 3; k++) quads.i32(k + 1);
      }
      tri_total += uint32_t(list.size());
      quad_total++;
    }
    // Grid cell record; placed objects are filled in below.
    double radius = 0;
    Vec3 centre = lo.x <= hi.x ? (lo + hi) * 0.5 : Vec3{0, 0, 0};
    for (uint32_t vi : cb.verts) {
      const GroundVertex& v = g.vertices[vi];
      radius = std::max(radius, length(Vec3{v.x, v.y, v.z} - centre));
    }
    grid.zeros(12);
    grid.i32(int32_t(first_quad));
    grid.i32(int32_t(quad_total - first_quad));
    grid.f32(float(centre.x));
    grid.f32(float(centre.y));
    grid.f32(float(centre.z));
    grid.f32(float(radius) + 1);
    grid.zeros(4);  // objects, below
    grid.i16(int16_t(cb.group));
    grid.zeros(2);
  }
}

// Placed objects sorted by their cell, and each cell's first object and count
// written into its record.
static bool write_placed_objects(const ScenarioData& d, int ncells, ByteWriter* grid, ByteWriter* placed,
                                 std::string* error) {
  const Ground& g = *d.ground;
  if (d.objects.size() > 32767) {
    *error = "more than 32767 placed objects";
    return false;
  }
  std::vector<std::pair<int, size_t>> order;
  for (size_t i = 0; i < d.objects.size(); i++) {
    const ScenarioObject& o = d.objects[i];
    order.push_back({cell_of(o.pos[2], g.rows) * g.cols + cell_of(o.pos[0], g.cols), i});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int16_t> first_obj(static_cast<size_t>(ncells), 0), count_obj(static_cast<size_t>(ncells), 0);
  for (size_t k = 0; k < order.size(); k++) {
    int c = order[k].first;
    if (count_obj[size_t(c)] == 0) first_obj[size_t(c)] = int16_t(k);
    count_obj[size_t(c)]++;
    const ScenarioObject& o = d.objects[order[k].second];
    placed->text(d.types[size_t(o.type)].name, 32);
    placed->i16(int16_t(o.type));
    placed->i16(0);
    for (double p : o.pos) placed->f32(float(p));
    placed->f32(0);
    placed->f32(float(o.scale));
    for (float m : o.orient) placed->f32(m);
    placed->i16(o.hidden);
    placed->i16(o.shade);
    placed->f32(float(o.track_dist));
  }
  for (int c = 0; c < ncells; c++) {
    size_t at = size_t(c) * CellRecordSize + CellObjectsOffset;
    grid->s[at] = char(first_obj[size_t(c)] & 0xff);
    grid->s[at + 1] = char((uint16_t(first_obj[size_t(c)]) >> 8) & 0xff);
    grid->s[at + 2] = char(count_obj[size_t(c)] & 0xff);
    grid->s[at + 3] = char((uint16_t(count_obj[size_t(c)]) >> 8) & 0xff);
  }
  return true;
}

// One surface type record, laid out as the loader reads it (track/ground.h).
static void write_surface_record(ByteWriter* qad, const SurfaceTypeSpec& s) {
  ByteWriter name;
  name.text(s.name, sizeof(SurfaceType::name));
  std::string rec = name.s;
  rec.resize(size_t(SurfaceRecordSize), '\0');
  auto put = [&rec](int at, int16_t v) {
    rec[size_t(at)] = char(uint16_t(v) & 0xff);
    rec[size_t(at) + 1] = char(uint16_t(v) >> 8);
  };
  put(SurfaceDustOffset, s.dust);
  put(SurfaceGripFrontOffset, s.grip_front);
  put(SurfaceGripRearOffset, s.grip_rear);
  put(SurfaceMarksOffset, s.marks);
  put(SurfaceNoContactOffset, 0);  // not ignored by the ground contact
  qad->s += rec;
}

bool build_scenario_files(const ScenarioData& d, ScenarioBytes* f, std::string* error) {
  const Ground& g = *d.ground;
  CellLayout layout;
  if (!lay_out_cells(g, &layout, error)) return false;
  const int ncells = int(layout.cells.size());
  f->vertex_groups = layout.last_group + 1;
  const std::string vtx = vertex_file(g, layout);

  GroundRecords rec;
  write_ground_records(g, layout, &rec);
  if (rec.quad_total > uint32_t(QuadLimit)) {
    *error = "the world needs more than 262144 quads";
    return false;
  }
  f->quads = int(rec.quad_total);
  f->cells = ncells;
  f->triangles = int(rec.tri_total);

  ByteWriter placed;
  if (!write_placed_objects(d, ncells, &rec.grid, &placed, error)) return false;

  ByteWriter qad;
  const int32_t header[12] = {0, 0, g.cols, g.rows, ncells, int32_t(rec.quad_total), 4, int32_t(d.types.size()),
                              int32_t(rec.tri_total), 0, int32_t(d.objects.size()), int32_t(d.surfaces.size())};
  for (int32_t h : header) qad.i32(h);
  for (const char* name : GroundTextureNames) qad.text(name, 32);
  for (const ScenarioObjectType& t : d.types) qad.text(t.name, 32);
  for (const ScenarioObjectType& t : d.types) qad.i16(t.kind);
  qad.s += rec.grid.s;
  qad.s += rec.quads.s;
  qad.s += rec.normals.s;
  qad.s += placed.s;
  for (const SurfaceTypeSpec& s : d.surfaces) write_surface_record(&qad, s);
  if (!d.surfaces.empty())
    for (int t = 0; t < ScenarioTextureLimit; t++) qad.i16(t < 4 ? d.texture_surface[t] : 0);

  ByteWriter idx;
  idx.i32(int32_t(rec.tri_total * 3));
  idx.s += rec.idx_body.s;

  ByteWriter lvl;
  for (float v : d.start_pos) lvl.f32(v);
  for (float v : d.start_orient) lvl.f32(v);
  for (float v : d.sun) lvl.f32(v);
  lvl.zeros(4);

  f->lvl = lvl.s;
  f->vtx = vtx;
  f->idx = idx.s;
  f->qad = qad.s;
  return true;
}

std::string trk_bytes(const TrackDesign& d) {
  ByteWriter w;
  w.i32(int32_t(d.point_s.size()));
  w.i32(d.closed ? 1 : 0);
  w.zeros(8);
  for (double s : d.point_s) {
    CurvePoint c = design_at(d, s);
    double ch = det_cos(c.heading), sh = det_sin(c.heading);
    w.f32(float(c.x * 10));
    w.f32(0);
    w.f32(float(c.z * 10));
    w.f32(float(s * 10));
    // Signed radius in metres, positive turning right; 0 on straights and
    // where the curve is almost straight.
    double r = c.curvature != 0 ? 1 / c.curvature : 0;
    w.f32(std::fabs(r) > 10000 ? 0.0f : float(r));
    // Frame rows: columns lateral (cos h, 0, -sin h), up, forward (sin h, 0, cos h).
    const float frame[9] = {float(ch), 0, float(sh), 0, 1, 0, float(-sh), 0, float(ch)};
    for (float m : frame) w.f32(m);
    w.f32(0);               // the driving line is the centre line
    w.f32(float(s * 10));   // so its distance is the centre line's
  }
  return w.s;
}

}  // namespace worldgen
