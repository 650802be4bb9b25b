// Terrain heights and layer weights, the cut along the road, and the road and
// verge ribbons built from the designed centre line.
#include "tools/worldgen/terrain.h"

#include <algorithm>
#include <cmath>

#include "common/det_math.h"
#include "tools/worldgen/noise.h"

namespace worldgen {

static const double CellMetres = 102.4;  // a grid cell of 1024 world units
static const int CellSquares = 16;       // terrain squares per cell side (6.4 m)
static const double Lift = 0.02;         // terrain beside the road lies 2 cm above the verge

RoadProfile road_profile(double road_width) {
  RoadProfile p;
  p.road_half = road_width / 2;
  p.cut = p.road_half + 3;
  // The cut leaves holes up to one square's diagonal beyond it; the verge
  // covers them and a margin.
  p.verge_outer = p.cut + CellMetres / CellSquares * std::sqrt(2.0) + 2;
  return p;
}

CurvePoint ground_line_at(const TrackDesign& design, double s) {
  if (design.closed || (s >= 0 && s <= design.length)) return design_at(design, s);
  const double end = s < 0 ? 0 : design.length;
  CurvePoint c = design_at(design, end);
  // Straight on along the heading at the end (forward is (sin h, cos h)).
  c.x += (s - end) * det_sin(c.heading);
  c.z += (s - end) * det_cos(c.heading);
  c.curvature = 0;
  return c;
}

std::vector<double> ground_line_s(const TrackDesign& design) {
  std::vector<double> ss;
  if (design.closed) {
    ss = design.point_s;
    ss.push_back(design.length);
    return ss;
  }
  // The run-outs in steps of at most 10 m: straight, so few are needed.
  const int steps = int(std::ceil(RoadRunOut / 10));
  for (int k = steps; k >= 1; k--) ss.push_back(-RoadRunOut * k / steps);
  ss.insert(ss.end(), design.point_s.begin(), design.point_s.end());
  for (int k = 1; k <= steps; k++) ss.push_back(design.length + RoadRunOut * k / steps);
  return ss;
}

void build_centre_line_field(const TrackDesign& design, CentreLineField* f) {
  *f = CentreLineField();
  const double s0 = design.closed ? 0 : -RoadRunOut, s1 = design.closed ? design.length : design.length + RoadRunOut;
  int n = std::max(2, int(std::ceil((s1 - s0) / 2)));
  double x0 = 1e18, x1 = -1e18, z0 = 1e18, z1 = -1e18;
  for (int i = 0; i <= n; i++) {
    const double s = s0 + (s1 - s0) * i / n;
    CurvePoint c = ground_line_at(design, s);
    f->px.push_back(c.x);
    f->pz.push_back(c.z);
    f->ps.push_back(s);
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    z0 = std::min(z0, c.z);
    z1 = std::max(z1, c.z);
  }
  f->x0 = x0 - f->bucket;
  f->z0 = z0 - f->bucket;
  f->nx = int((x1 - x0) / f->bucket) + 3;
  f->nz = int((z1 - z0) / f->bucket) + 3;
  f->buckets.assign(size_t(f->nx) * size_t(f->nz), {});
  for (int i = 0; i < n; i++) {
    int bx0 = int((std::min(f->px[i], f->px[i + 1]) - f->x0) / f->bucket);
    int bx1 = int((std::max(f->px[i], f->px[i + 1]) - f->x0) / f->bucket);
    int bz0 = int((std::min(f->pz[i], f->pz[i + 1]) - f->z0) / f->bucket);
    int bz1 = int((std::max(f->pz[i], f->pz[i + 1]) - f->z0) / f->bucket);
    for (int bz = bz0; bz <= bz1; bz++)
      for (int bx = bx0; bx <= bx1; bx++) f->buckets[size_t(bz) * size_t(f->nx) + size_t(bx)].push_back(i);
  }
}

// Nearest point of the polyline within cap: squared distance and its s.
static double nearest(const CentreLineField& f, double x, double z, double cap, double* s_out) {
  double best = cap * cap;
  *s_out = -1;
  int r = int(std::ceil(cap / f.bucket));
  int cx = int(std::floor((x - f.x0) / f.bucket)), cz = int(std::floor((z - f.z0) / f.bucket));
  for (int bz = std::max(0, cz - r); bz <= std::min(f.nz - 1, cz + r); bz++) {
    for (int bx = std::max(0, cx - r); bx <= std::min(f.nx - 1, cx + r); bx++) {
      for (int i : f.buckets[size_t(bz) * size_t(f.nx) + size_t(bx)]) {
        double ax = f.px[size_t(i)], az = f.pz[size_t(i)];
        double dx = f.px[size_t(i) + 1] - ax, dz = f.pz[size_t(i) + 1] - az;
        double l2 = dx * dx + dz * dz;
        double t = l2 > 0 ? std::clamp(((x - ax) * dx + (z - az) * dz) / l2, 0.0, 1.0) : 0;
        double ex = ax + t * dx - x, ez = az + t * dz - z;
        if (ex * ex + ez * ez < best) {
          best = ex * ex + ez * ez;
          *s_out = f.ps[size_t(i)] + t * (f.ps[size_t(i) + 1] - f.ps[size_t(i)]);
        }
      }
    }
  }
  return best;
}

double centre_line_distance(const CentreLineField& f, double x, double z, double cap) {
  double s;
  return std::sqrt(nearest(f, x, z, cap, &s));
}

double centre_line_nearest_s(const CentreLineField& f, double x, double z, double cap) {
  double s;
  nearest(f, x, z, cap, &s);
  return s;
}

void grid_for_track(const TrackDesign& design, const RoadProfile& profile, int* cols, int* rows) {
  double hx = 0, hz = 0;
  std::vector<double> ss;
  for (double s = 0; s <= design.length; s += 2) ss.push_back(s);
  // An open road's run-outs are straight: their far ends reach farthest.
  if (!design.closed) ss.insert(ss.end(), {-RoadRunOut, design.length + RoadRunOut});
  for (double s : ss) {
    CurvePoint c = ground_line_at(design, s);
    hx = std::max(hx, std::fabs(c.x));
    hz = std::max(hz, std::fabs(c.z));
  }
  // Room for the verges, a belt of land and the flat border ring.
  double margin = profile.verge_outer + 220;
  *cols = 2 * int(std::ceil(((hx + margin) * 10 - 512) / 1024)) + 1;
  *rows = 2 * int(std::ceil(((hz + margin) * 10 - 512) / 1024)) + 1;
}

double grid_edge_distance(const TerrainShape& s, double x, double z) {
  double hx = s.cols * CellMetres / 2, hz = s.rows * CellMetres / 2;
  return std::min(hx - std::fabs(x), hz - std::fabs(z));
}

// How much of the terrain's relief shows at (x, z): none beside the road and
// in the border ring of cells (which the renderer repeats beyond the grid,
// so it must be flat), full in open country.
static double relief(const TerrainShape& s, double x, double z) {
  double flat = s.profile.verge_outer + 6;
  double d = centre_line_distance(*s.field, x, z, flat + 60);
  double e = grid_edge_distance(s, x, z);
  return smoothstep(flat, flat + 55, d) * smoothstep(CellMetres, CellMetres + 160, e);
}

double terrain_height(const TerrainShape& s, double x, double z) {
  double n = 0.7 * fractal_noise(s.seed * 17 + 3, x / 260, z / 260, 3) + 0.3 * fractal_noise(s.seed * 17 + 5, x / 70, z / 70, 2);
  return Lift + relief(s, x, z) * s.hills * 1.6 * n;
}

void terrain_weights(const TerrainShape& s, double x, double z, float* w2, float* w3) {
  double r = relief(s, x, z);
  double dirt = smoothstep(0.2, 0.45, fractal_noise(s.seed * 29 + 7, x / 45, z / 45, 3));
  double meadow = smoothstep(-0.15, 0.25, fractal_noise(s.seed * 31 + 11, x / 90, z / 90, 3));
  *w2 = float(r * dirt);
  *w3 = float(r * meadow);
}

// Corner heights of the square holding (x, z), interpolated as its two
// triangles are.
double terrain_mesh_height(const TerrainShape& s, double x, double z) {
  double q = CellMetres / CellSquares;
  double gx = std::floor((x + s.cols * CellMetres / 2) / q), gz = std::floor((z + s.rows * CellMetres / 2) / q);
  double x0 = gx * q - s.cols * CellMetres / 2, z0 = gz * q - s.rows * CellMetres / 2;
  double fx = (x - x0) / q, fz = (z - z0) / q;
  double h00 = terrain_height(s, x0, z0), h10 = terrain_height(s, x0 + q, z0);
  double h01 = terrain_height(s, x0, z0 + q), h11 = terrain_height(s, x0 + q, z0 + q);
  // Triangles (00, 01, 11) above the diagonal (fz >= fx) and (00, 11, 10) below.
  if (fz >= fx) return h00 + fz * (h01 - h00) + fx * (h11 - h01);
  return h00 + fx * (h10 - h00) + fz * (h11 - h10);
}

static Vec3 terrain_normal(const TerrainShape& s, double x, double z) {
  double e = 3.2;
  double dx = terrain_height(s, x + e, z) - terrain_height(s, x - e, z);
  double dz = terrain_height(s, x, z + e) - terrain_height(s, x, z - e);
  return normalised({-dx / (2 * e), 1, -dz / (2 * e)});
}

// Cells near the road get 6.4 m squares (the cut along the road follows
// them); open country 12.8 m squares. Where a fine cell meets a coarse one,
// the fine cell's extra edge vertices take the coarse edge's interpolated
// height and weights, so the two meet without cracks.
static void build_terrain(const TerrainShape& s, Ground* g) {
  std::vector<int> squares(size_t(s.cols) * size_t(s.rows));
  for (int r = 0; r < s.rows; r++) {
    for (int c = 0; c < s.cols; c++) {
      double cx = (c - s.cols / 2) * CellMetres, cz = (r - s.rows / 2) * CellMetres;
      double reach = s.profile.verge_outer + CellMetres * 0.75 + 10;
      squares[size_t(r * s.cols + c)] = centre_line_distance(*s.field, cx, cz, reach) < reach ? CellSquares : CellSquares / 2;
    }
  }
  auto coarse = [&](int c, int r) {
    return c >= 0 && r >= 0 && c < s.cols && r < s.rows && squares[size_t(r * s.cols + c)] < CellSquares;
  };
  for (int r = 0; r < s.rows; r++) {
    for (int c = 0; c < s.cols; c++) {
      int n = squares[size_t(r * s.cols + c)];
      double q = CellMetres / n;
      double cx0 = (c - s.cols / 2) * CellMetres - CellMetres / 2;
      double cz0 = (r - s.rows / 2) * CellMetres - CellMetres / 2;
      uint32_t base = uint32_t(g->vertices.size());
      std::vector<double> dist(size_t(n + 1) * size_t(n + 1));
      for (int j = 0; j <= n; j++) {
        for (int i = 0; i <= n; i++) {
          double x = cx0 + i * q, z = cz0 + j * q;
          GroundVertex v{};
          v.x = x * 10;
          v.z = z * 10;
          v.y = terrain_height(s, x, z) * 10;
          v.normal = terrain_normal(s, x, z);
          v.u = float(x / 19.2);
          v.v = float(z / 19.2);
          terrain_weights(s, x, z, &v.w2, &v.w3);
          g->vertices.push_back(v);
          dist[size_t(j) * size_t(n + 1) + size_t(i)] = centre_line_distance(*s.field, x, z, s.profile.cut + 1);
        }
      }
      auto at = [&](int i, int j) { return base + uint32_t(j * (n + 1) + i); };
      if (n == CellSquares) {
        // Odd vertices of edges shared with coarse cells: the mean of their
        // two neighbours along the edge.
        auto snap = [&](int i, int j, int di, int dj) {
          GroundVertex& v = g->vertices[at(i, j)];
          const GroundVertex &a = g->vertices[at(i - di, j - dj)], &b = g->vertices[at(i + di, j + dj)];
          v.y = (a.y + b.y) / 2;
          v.w2 = (a.w2 + b.w2) / 2;
          v.w3 = (a.w3 + b.w3) / 2;
        };
        for (int k = 1; k < n; k += 2) {
          if (coarse(c - 1, r)) snap(0, k, 0, 1);
          if (coarse(c + 1, r)) snap(n, k, 0, 1);
          if (coarse(c, r - 1)) snap(k, 0, 1, 0);
          if (coarse(c, r + 1)) snap(k, n, 1, 0);
        }
      }
      auto near = [&](int i, int j) { return dist[size_t(j) * size_t(n + 1) + size_t(i)] < s.profile.cut; };
      for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
          if (near(i, j) || near(i + 1, j) || near(i, j + 1) || near(i + 1, j + 1)) continue;
          g->triangles.push_back({{at(i, j), at(i, j + 1), at(i + 1, j + 1)}, GROUND_TERRAIN});
          g->triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i + 1, j)}, GROUND_TERRAIN});
        }
      }
    }
  }
}

// A ribbon along the track: one cross-section per track point (and a last
// one at the loop's full length, or the run-outs of an open road), columns at the given lateral offsets
// (ascending, metres), each with a height and a dirt weight.
struct RibbonColumn {
  double offset, height, dirt;
};
static void build_ribbon(const TrackDesign& d, const std::vector<RibbonColumn>& cols, int kind, double road_width,
                         double dash_cycle, Ground* g) {
  const std::vector<double> ss = ground_line_s(d);
  uint32_t base = uint32_t(g->vertices.size());
  size_t nc = cols.size();
  for (double s : ss) {
    CurvePoint c = ground_line_at(d, s);
    double lx = det_cos(c.heading), lz = -det_sin(c.heading);
    for (const RibbonColumn& col : cols) {
      GroundVertex v{};
      double x = c.x + col.offset * lx, z = c.z + col.offset * lz;
      v.x = x * 10;
      v.z = z * 10;
      v.y = col.height * 10;
      v.normal = {0, 1, 0};
      if (kind == GROUND_ROAD) {
        v.u = float((col.offset + road_width / 2) / road_width);
        v.v = float(s / dash_cycle);
      } else {
        v.u = float(x / 19.2);
        v.v = float(z / 19.2);
        v.w2 = float(col.dirt);
      }
      g->vertices.push_back(v);
    }
  }
  for (size_t k = 0; k + 1 < ss.size(); k++) {
    for (size_t j = 0; j + 1 < nc; j++) {
      uint32_t a = base + uint32_t(k * nc + j), b = a + 1, dd = a + uint32_t(nc), cc = dd + 1;
      g->triangles.push_back({{a, dd, cc}, kind});
      g->triangles.push_back({{a, cc, b}, kind});
    }
  }
}

void build_ground(const TrackDesign& design, const TerrainShape& shape, Ground* g) {
  g->cols = shape.cols;
  g->rows = shape.rows;
  g->profile = shape.profile;
  // A whole number of dash cycles of about 9 m around the loop.
  g->dash_cycle = design.length / std::max(1.0, std::round(design.length / 9));
  build_terrain(shape, g);
  const RoadProfile& p = shape.profile;
  std::vector<RibbonColumn> road;
  for (int i = 0; i <= 4; i++) road.push_back({-p.road_half + p.road_half * i / 2, 0, 0});
  build_ribbon(design, road, GROUND_ROAD, 2 * p.road_half, g->dash_cycle, g);
  // Verge: a dirt shoulder fading into grass, flat to where the terrain
  // takes over, dipping under it at the outer edge.
  const double cut = p.cut - p.road_half, outer = p.verge_outer - p.road_half;
  const double offsets[] = {0, 0.6, 1.6, cut, (cut + outer - 1.5) / 2, outer - 1.5, outer};
  const double dirt[] = {1, 1, 0.5, 0, 0, 0, 0};
  const int n = int(sizeof offsets / sizeof offsets[0]);
  std::vector<RibbonColumn> right, left;
  for (int i = 0; i < n; i++) {
    double h = i == n - 1 ? -0.3 : 0;
    right.push_back({p.road_half + offsets[i], h, dirt[i]});
    left.insert(left.begin(), {-p.road_half - offsets[i], h, dirt[i]});
  }
  build_ribbon(design, right, GROUND_TERRAIN, 2 * p.road_half, g->dash_cycle, g);
  build_ribbon(design, left, GROUND_TERRAIN, 2 * p.road_half, g->dash_cycle, g);
}

}  // namespace worldgen
