// The reach table of the world triangles for the ground contact's candidate
// search. The candidate test accepts a triangle only when the circle the
// sphere cuts from the triangle's plane (radius rho <= r, centre p) lies,
// across each edge, within rho outside the edge and within rho beyond the
// opposite vertex: p lies in three strips, one per edge, each the triangle's
// own extent across that edge widened by rho on both sides. Two of those
// strips already bound p; the centre and reach below follow from them.
#include "track/ground_index.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "track/ground.h"

int64_t* GroundTriFirst = nullptr;
int64_t* GroundChunkFirst = nullptr;
TriangleReach* GroundTriReach = nullptr;
GroundReach* GroundChunkReach = nullptr;
int64_t* ground_run_first = nullptr;
GroundReach* ground_run_reach = nullptr;

namespace {

const float Always = std::numeric_limits<float>::infinity();

struct D3 {
  double x, y, z;
};
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 d3(const float* f) { return {f[0], f[1], f[2]}; }

// Reach of one triangle. Edge strips: with the in-plane edge normal m
// (pointing out of the triangle) and o the opposite vertex's (negative)
// distance across the edge, p satisfies o - rho <= (p - E) m < rho. The
// strip's midline is fixed at o / 2 and its half-width is w = -o / 2 + rho.
// For two strips whose normals meet at cosine g, p lies within
// sqrt(w1^2 + w2^2) / sqrt(1 - |g|) of the crossing C of their midlines, in
// the plane; the sphere's centre lies off the plane by less than r, square
// to it, so |c - C|^2 < r^2 + (w1^2 + w2^2) / (1 - |g|) with rho <= r.
// Anything the candidate test rejects for every sphere (degenerate, wrong
// winding, non-finite) just gets an infinite reach: it is tested and
// rejected there.
TriangleReach triangle_reach(const float* v0, const float* v1, const float* v2, const float* normal) {
  TriangleReach g{{0, 0, 0}, 0, 0, Always};
  const D3 v[3] = {d3(v0), d3(v1), d3(v2)};
  const D3 n = d3(normal);
  // The bound needs a unit normal (the search measures distances with it).
  if (!(std::fabs(dot(n, n) - 1.0) < 1e-3)) return g;
  static const int edge[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}};  // start, end, opposite
  D3 m[3];
  double o[3];
  for (int e = 0; e < 3; e++) {
    D3 mm = cross(v[edge[e][1]] - v[edge[e][0]], n);
    double len = std::sqrt(dot(mm, mm));
    if (!(len >= 0.0005)) return g;
    m[e] = mm * (1.0 / len);
    o[e] = dot(v[edge[e][2]] - v[edge[e][1]], m[e]);
    if (!(o[e] < 0.0)) return g;
  }
  // The pair of strips closest to square.
  int a = 0, b = 1;
  double g_best = dot(m[0], m[1]);
  const int pairs[2][2] = {{1, 2}, {0, 2}};
  for (const auto& p : pairs) {
    double gp = dot(m[p[0]], m[p[1]]);
    if (std::fabs(gp) < std::fabs(g_best)) {
      a = p[0];
      b = p[1];
      g_best = gp;
    }
  }
  double den = 1.0 - std::fabs(g_best);
  if (!(den > 1e-6)) return g;
  // Crossing of the midlines in the plane through V2: C = V2 + s m_a + t m_b.
  double ta = 0.5 * o[a] + dot(v[edge[a][1]] - v[2], m[a]);
  double tb = 0.5 * o[b] + dot(v[edge[b][1]] - v[2], m[b]);
  double det = 1.0 - g_best * g_best;
  double sa = (ta - g_best * tb) / det, sb = (tb - g_best * ta) / det;
  D3 c = v[2] + m[a] * sa + m[b] * sb;
  // Room for the single-precision rounding of the candidate test and of the
  // check itself: half a unit and a few parts in 10^5 of the coordinates.
  double margin = 0.5 + 5e-5 * (std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) - o[a] - o[b]);
  g.centre[0] = float(c.x);
  g.centre[1] = float(c.y);
  g.centre[2] = float(c.z);
  g.a = float(-0.5 * o[a] + margin);
  g.b = float(-0.5 * o[b] + margin);
  g.s2 = float(1.0 / den * 1.0001);
  if (!std::isfinite(g.centre[0]) || !std::isfinite(g.centre[1]) || !std::isfinite(g.centre[2]) ||
      !std::isfinite(g.a) || !std::isfinite(g.b) || !std::isfinite(g.s2)) {
    g = TriangleReach{{0, 0, 0}, 1, 1, Always};
  }
  return g;
}

// A chunk reaches as far as the farthest of its triangles: with
// sqrt(r^2 + s2 ((a + r)^2 + (b + r)^2)) <= sqrt(s2) (a + b) + (2 sqrt(s2) + 1) r.
GroundReach chunk_reach(const TriangleReach* tris, int64_t count) {
  GroundReach g{{0, 0, 0}, Always, 0};
  double c[3] = {0, 0, 0};
  for (int64_t k = 0; k < count; k++) {
    if (tris[k].s2 == Always) return g;
    for (int j = 0; j < 3; j++) c[j] += tris[k].centre[j];
  }
  for (double& x : c) x /= double(count);
  double base = 0, per_r = 0;
  for (int64_t k = 0; k < count; k++) {
    double dx = tris[k].centre[0] - c[0], dy = tris[k].centre[1] - c[1], dz = tris[k].centre[2] - c[2];
    double s = std::sqrt(double(tris[k].s2));
    base = std::fmax(base, std::sqrt(dx * dx + dy * dy + dz * dz) + s * (double(tris[k].a) + tris[k].b));
    per_r = std::fmax(per_r, 2.0 * s + 1.0);
  }
  g.centre[0] = float(c[0]);
  g.centre[1] = float(c[1]);
  g.centre[2] = float(c[2]);
  g.base = float(base * 1.0001 + 0.5);
  g.per_r = float(per_r * 1.0001);
  return g;
}

// A run of chunks reaches as far as the farthest of them: a sphere the
// chunk's test passes lies within the chunk's reach of the chunk's centre, so
// within that reach plus the chunk's distance of the run's centre.
GroundReach run_reach(const GroundReach* chunks, int64_t count) {
  GroundReach g{{0, 0, 0}, Always, 0};
  if (count < 1) return g;
  double c[3] = {0, 0, 0};
  for (int64_t k = 0; k < count; k++) {
    if (chunks[k].base == Always) return g;
    for (int j = 0; j < 3; j++) c[j] += chunks[k].centre[j];
  }
  for (double& x : c) x /= double(count);
  double base = 0, per_r = 0;
  for (int64_t k = 0; k < count; k++) {
    double dx = chunks[k].centre[0] - c[0], dy = chunks[k].centre[1] - c[1], dz = chunks[k].centre[2] - c[2];
    base = std::fmax(base, std::sqrt(dx * dx + dy * dy + dz * dz) + chunks[k].base);
    per_r = std::fmax(per_r, double(chunks[k].per_r));
  }
  g.centre[0] = float(c[0]);
  g.centre[1] = float(c[1]);
  g.centre[2] = float(c[2]);
  g.base = float(base * 1.0001 + 0.5);
  g.per_r = float(per_r * 1.0001);
  if (!std::isfinite(g.base) || !std::isfinite(g.per_r)) g = GroundReach{{0, 0, 0}, Always, 0};
  return g;
}

template <typename T>
T* allocate(int64_t n) {
  return static_cast<T*>(std::malloc(size_t(n > 0 ? n : 1) * sizeof(T)));
}

}  // namespace

void release_ground_index() {
  std::free(GroundTriFirst);
  std::free(GroundChunkFirst);
  std::free(GroundTriReach);
  std::free(GroundChunkReach);
  std::free(ground_run_first);
  std::free(ground_run_reach);
  GroundTriFirst = GroundChunkFirst = ground_run_first = nullptr;
  GroundTriReach = nullptr;
  GroundChunkReach = nullptr;
  ground_run_reach = nullptr;
}

void build_ground_index() {
  release_ground_index();
  if (!Ground.quads || Ground.quad_count <= 0 || !Ground.world_indices || !Ground.tri_normals) return;
  int64_t tri_total = 0, chunk_total = 0, run_total = 0;
  for (int32_t q = 0; q < Ground.quad_count; q++) {
    tri_total += Ground.quads[q].tri_count;
    chunk_total += (int64_t(Ground.quads[q].tri_count) + GroundChunkSize - 1) / GroundChunkSize;
    run_total += (int64_t(Ground.quads[q].tri_count) + GroundRunSize - 1) / GroundRunSize;
  }
  // Quads normally share no triangles; a file whose quads overlap far more
  // than that gets no table (the search then tests every triangle).
  if (tri_total > 4 * int64_t(Ground.world_index_count / 3) + 1024) return;
  GroundTriFirst = allocate<int64_t>(Ground.quad_count);
  GroundChunkFirst = allocate<int64_t>(Ground.quad_count);
  GroundTriReach = allocate<TriangleReach>(tri_total);
  GroundChunkReach = allocate<GroundReach>(chunk_total);
  ground_run_first = allocate<int64_t>(Ground.quad_count);
  ground_run_reach = allocate<GroundReach>(run_total);
  if (!GroundTriFirst || !GroundChunkFirst || !GroundTriReach || !GroundChunkReach || !ground_run_first ||
      !ground_run_reach) {
    release_ground_index();
    return;
  }
  int64_t t = 0, c = 0, u = 0;
  for (int32_t qi = 0; qi < Ground.quad_count; qi++) {
    const Quad& q = Ground.quads[qi];
    GroundTriFirst[qi] = t;
    GroundChunkFirst[qi] = c;
    ground_run_first[qi] = u;
    // A quad no cell reaches keeps the group number of the file and was never
    // checked against its group; such triangles get no reach (and are never
    // searched).
    bool group_ok = q.vertex_slot >= 0 && q.vertex_slot < VertexGroupLimit;
    const MyVtxStructE* group = group_ok ? Ground.vertex_groups[q.vertex_slot].copy : nullptr;
    int32_t limit = group ? Ground.vertex_groups[q.vertex_slot].count : 0;
    for (int32_t k = 0; k < q.tri_count; k++) {
      int64_t tri = int64_t(q.first_tri) + k;
      const uint16_t* idx = Ground.world_indices + tri * 3;
      if (idx[0] >= limit || idx[1] >= limit || idx[2] >= limit) {
        GroundTriReach[t + k] = TriangleReach{{0, 0, 0}, 1, 1, Always};
        continue;
      }
      GroundTriReach[t + k] = triangle_reach(group[idx[0]].pos, group[idx[1]].pos, group[idx[2]].pos, Ground.tri_normals[tri]);
    }
    for (int32_t k = 0; k < q.tri_count; k += GroundChunkSize) {
      int64_t n = q.tri_count - k < GroundChunkSize ? q.tri_count - k : GroundChunkSize;
      GroundChunkReach[c++] = chunk_reach(GroundTriReach + t + k, n);
    }
    for (int64_t k = GroundChunkFirst[qi]; k < c; k += GroundRunChunks) {
      ground_run_reach[u++] = run_reach(GroundChunkReach + k, c - k < GroundRunChunks ? c - k : GroundRunChunks);
    }
    t += q.tri_count;
  }
}
