// Shadow-map rasterisation in light space and the ground's shade.
#include "tools/worldgen/shadows.h"

#include <algorithm>
#include <cmath>

#include "tools/worldgen/output.h"

namespace worldgen {

// Light-space coordinates of a world point: column, row (in texels) and depth.
static Vec3 to_light(const ShadowMapData& m, Vec3 p) {
  const float* L = m.light;
  // The columns of L are the light axes (a0, a1, along), stored at k, 3 + k and 6 + k. Each
  // coordinate is the dot product with one axis, minus the offset, divided by the scale. Since
  // scale[2] is 1, the depth stays in world units along the light.
  return {(p.x * L[0] + p.y * L[3] + p.z * L[6] - m.offset[0]) / m.scale[0],
          (p.x * L[1] + p.y * L[4] + p.z * L[7] - m.offset[1]) / m.scale[1],
          (p.x * L[2] + p.y * L[5] + p.z * L[8] - m.offset[2]) / m.scale[2]};
}

static void put(ShadowMapData* m, int i, int j, double d) {
  // Points outside the map are ignored. Keeping the minimum keeps the depth nearest the sun, so
  // the order in which shapes are drawn does not matter.
  if (i < 0 || j < 0 || i >= m->w || j >= m->h) return;
  float& cell = m->depth[size_t(j) * size_t(m->w) + size_t(i)];
  cell = std::min(cell, float(d));
}

// Depth of the triangle at every lattice point (whole column and row) inside it.
static void raster_triangle(ShadowMapData* m, Vec3 a, Vec3 b, Vec3 c) {
  double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  // Twice the signed area in light space. A triangle seen edge-on to the light has about zero area
  // and covers no lattice points.
  if (std::fabs(area) < 1e-12) return;
  int i0 = int(std::ceil(std::min({a.x, b.x, c.x}))), i1 = int(std::floor(std::max({a.x, b.x, c.x})));
  int j0 = int(std::ceil(std::min({a.y, b.y, c.y}))), j1 = int(std::floor(std::max({a.y, b.y, c.y})));
  for (int j = std::max(0, j0); j <= std::min(m->h - 1, j1); j++) {
    for (int i = std::max(0, i0); i <= std::min(m->w - 1, i1); i++) {
      double w1 = ((i - a.x) * (c.y - a.y) - (c.x - a.x) * (j - a.y)) / area;
      double w2 = ((b.x - a.x) * (j - a.y) - (i - a.x) * (b.y - a.y)) / area;
      double w0 = 1 - w1 - w2;
      // The small tolerance keeps lattice points that lie exactly on a shared edge, so they are
      // not lost between two triangles.
      if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) continue;
      put(m, i, j, w0 * a.z + w1 * b.z + w2 * c.z);
    }
  }
}

void build_shadow_map(const Ground& g, const std::vector<ShadowTriangle>& tris, const std::vector<ShadowSphere>& spheres,
                      const Vec3& sun, double texel, ShadowMapData* m) {
  *m = ShadowMapData();
  // Axes: along = the light's direction of travel, across = horizontal and
  // the remaining axis, as an orientation built from that direction.
  Vec3 along = normalised(sun * -1.0);
  Vec3 a0 = normalised({along.z, 0, -along.x});
  Vec3 a1 = normalised(cross(along, a0));
  const Vec3 cols[3] = {a0, a1, along};
  for (int k = 0; k < 3; k++) {
    m->light[k] = float(cols[k].x);
    m->light[3 + k] = float(cols[k].y);
    m->light[6 + k] = float(cols[k].z);
  }
  // scale[0] and scale[1] are world units per texel.
  m->scale[0] = m->scale[1] = float(texel);
  m->scale[2] = 1;
  double u0 = 1e18, u1 = -1e18, v0 = 1e18, v1 = -1e18;
  for (const GroundVertex& v : g.vertices) {
    Vec3 p{v.x, v.y, v.z};
    u0 = std::min(u0, dot(p, a0));
    u1 = std::max(u1, dot(p, a0));
    v0 = std::min(v0, dot(p, a1));
    v1 = std::max(v1, dot(p, a1));
  }
  // The origin snaps down to a whole texel. For example, u0 = -1000.3 with texel 8 gives -1008.
  // The +2 on the sizes leaves room for the far edge and for the bilinear neighbour that
  // in_shadow_map reads.
  m->offset[0] = float(std::floor(u0 / texel) * texel);
  m->offset[1] = float(std::floor(v0 / texel) * texel);
  m->w = int(std::ceil((u1 - m->offset[0]) / texel)) + 2;
  m->h = int(std::ceil((v1 - m->offset[1]) / texel)) + 2;
  // 1e9 marks a texel that nothing covers.
  m->depth.assign(size_t(m->w) * size_t(m->h), 1e9f);
  for (const GroundTriangle& t : g.triangles) {
    Vec3 p[3];
    for (int k = 0; k < 3; k++) {
      const GroundVertex& v = g.vertices[t.v[k]];
      p[k] = to_light(*m, {v.x, v.y, v.z});
    }
    raster_triangle(m, p[0], p[1], p[2]);
  }
  for (const ShadowTriangle& t : tris) raster_triangle(m, to_light(*m, t.a), to_light(*m, t.b), to_light(*m, t.c));
  // Spheres, widened by half a texel so that small crowns still reach a
  // lattice point.
  for (const ShadowSphere& s : spheres) {
    Vec3 c = to_light(*m, s.centre);
    // The radius in texels.
    double r = s.radius / texel + 0.5;
    for (int j = int(std::ceil(c.y - r)); j <= int(std::floor(c.y + r)); j++) {
      for (int i = int(std::ceil(c.x - r)); i <= int(std::floor(c.x + r)); i++) {
        double d2 = (i - c.x) * (i - c.x) + (j - c.y) * (j - c.y);
        if (d2 > r * r) continue;
        // The depth of the sphere's near surface at this lattice point: sqrt(R² − d²), with d
        // converted back to world units through texel².
        double front = std::sqrt(std::max(0.0, s.radius * s.radius - d2 * texel * texel));
        put(m, i, j, c.z - front);
      }
    }
  }
}

bool in_shadow_map(const ShadowMapData& m, double x, double y, double z) {
  if (m.w < 2 || m.h < 2) return false;
  Vec3 l = to_light(m, {x, y, z});
  // Clamped to at most w − 2 and h − 2, so that i + 1 and j + 1 stay inside the depth grid.
  int i = std::clamp(int(std::floor(l.x)), 0, m.w - 2), j = std::clamp(int(std::floor(l.y)), 0, m.h - 2);
  double fu = std::fmod(l.x, 1.0), fv = std::fmod(l.y, 1.0);
  auto D = [&](int jj, int ii) { return double(m.depth[size_t(jj) * size_t(m.w) + size_t(ii)]); };
  // Bilinear blend of the four surrounding depths.
  double h = (1 - fu) * (1 - fv) * D(j, i) + fu * (1 - fv) * D(j, i + 1) + (1 - fu) * fv * D(j + 1, i) + fu * fv * D(j + 1, i + 1);
  // The point is shadowed only when it lies deeper than the occluder by more than one texel's
  // worth of depth (texel / 1). Without this margin, the ground would shadow itself.
  return l.z > h + m.scale[0] / m.scale[2];
}

void shade_ground(Ground* g, const ShadowMapData& m) {
  // Samples the point itself and four offsets of 15 units, each raised 2 above the vertex. The
  // shade is the shadowed fraction; for example, 3 of 5 samples gives 0.6.
  const double o[5][2] = {{0, 0}, {15, 0}, {-15, 0}, {0, 15}, {0, -15}};
  for (GroundVertex& v : g->vertices) {
    int n = 0;
    for (const auto& d : o) n += in_shadow_map(m, v.x + d[0], v.y + 2, v.z + d[1]);
    v.shade = float(n) / 5;
  }
}

std::string smp_bytes(const ShadowMapData& m) {
  // The layout is w, h, then offset and scale per axis interleaved, the nine light values, and the
  // depths row by row. That makes 68 + 4 × w × h bytes.
  ByteWriter w;
  w.i32(m.w);
  w.i32(m.h);
  for (int k = 0; k < 3; k++) {
    w.f32(m.offset[k]);
    w.f32(m.scale[k]);
  }
  for (float f : m.light) w.f32(f);
  for (float f : m.depth) w.f32(f);
  return w.s;
}

}  // namespace worldgen
