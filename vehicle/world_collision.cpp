// Candidate triangles near a car, the segment test against them, and the hull
// points of the body against the world. World units are 0.1 m, velocities m/s;
// the world tables are read only.
#include "vehicle/world_collision.h"

#include <algorithm>
#include <cmath>

#include "track/ground.h"
#include "track/ground_index.h"
#include "vehicle/car_state.h"
#include "vehicle/crash_sound.h"
#include "vehicle/rigid_body.h"
#include "common/vecmath.h"

int64_t CandidateCodes[CandidateLimit];
int32_t CandidateCount = 0;
SegmentHit LastHit;

namespace {

// What the segment test needs of a candidate, worked out once when it joins
// the list rather than again for every ray: its first vertex V0, the edges
// E1 = V1 - V0 and E2 = V2 - V0, the unit normal from them, and the unit
// normals G1 (of E1) and G2 (of E2, negated) in the plane, with the
// distances of the opposite vertices across those edges.
struct CandidateShape {
  float v0[3], e1[3], e2[3], n[3];
  float g1[3], g2[3];
  float e2_across, e1_across;  // E2 . G1 and E1 . G2
};
CandidateShape CandidateShapes[CandidateLimit];

void sub3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

// The first grid column (or row) whose cells can reach lo and the last that
// can reach hi, for a grid of count cells centred on the origin. The float
// value is bounded before it becomes an integer, so any finite input is
// defined; a cell lies at floor(x / 1024 + 0.5) + floor(count / 2).
void grid_range(float lo, float hi, int32_t count, int64_t* first, int64_t* last) {
  float a = std::floor(lo * 0.0009765625f - 0.5f);
  float b = std::floor(hi * 0.0009765625f + 0.5f);
  a = std::clamp(a, -1.0e9f, 1.0e9f);
  b = std::clamp(b, -1.0e9f, 1.0e9f);
  *first = int64_t(a) + count / 2;
  *last = int64_t(b) + count / 2;
}

const float* world_vertex(const Quad& q, uint16_t index) { return Ground.vertex_groups[q.vertex_slot].copy[index].pos; }

// Whether the sphere (centre, r) reaches the triangle: it cuts the plane in a
// circle of radius rho about p, and the circle must not lie wholly outside
// any edge nor wholly beyond the vertex opposite an edge. Every test is
// written so that a NaN (from bad data) rejects the triangle.
bool sphere_reaches_triangle(const float* v[3], const float n[3], const float centre[3], float r) {
  float to_plane[3];
  sub3(v[2], centre, to_plane);
  float d = vec3_dot(to_plane, n);
  float rr = r * r - d * d;
  if (!(rr > 0.0f)) return false;
  float rho = std::sqrt(rr);
  const float p[3] = {centre[0] + d * n[0], centre[1] + d * n[1], centre[2] + d * n[2]};
  // Edges V2 -> V0, V0 -> V1, V1 -> V2: start S, end E, and O the vertex after E.
  static const int edge[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}};
  for (const auto& e : edge) {
    const float* s = v[e[0]];
    const float* end = v[e[1]];
    const float* o = v[e[2]];
    float along[3], m[3];
    sub3(end, s, along);
    vec3_cross(along, n, m);  // in the plane, pointing out of the triangle for a front face
    if (!(vec3_length(m) >= 0.001f)) return false;
    vec3_normalise(m);
    float pe[3], oe[3];
    sub3(p, end, pe);
    sub3(o, end, oe);
    float dist_out = vec3_dot(pe, m);
    float opposite = vec3_dot(oe, m);
    if (!(dist_out < rho)) return false;           // the circle lies wholly outside this edge
    if (!(opposite <= -0.001f)) return false;      // wrong winding or a sliver
    if (!(dist_out >= opposite - rho)) return false;  // wholly beyond the opposite vertex
  }
  return true;
}

void candidate_shape(const float* v[3], CandidateShape* c) {
  for (int k = 0; k < 3; k++) c->v0[k] = v[0][k];
  sub3(v[1], v[0], c->e1);
  sub3(v[2], v[0], c->e2);
  vec3_cross(c->e1, c->e2, c->n);
  vec3_normalise(c->n);
  vec3_cross(c->n, c->e1, c->g1);
  vec3_normalise(c->g1);
  vec3_cross(c->n, c->e2, c->g2);
  vec3_normalise(c->g2);
  for (float& x : c->g2) x = -x;
  c->e2_across = vec3_dot(c->e2, c->g1);
  c->e1_across = vec3_dot(c->e1, c->g2);
}

}  // namespace

void gather_candidates(const float centre[3], float r) {
  CandidateCount = 0;
  if (!Ground.grid_cells || !Ground.quads || Ground.grid_cols < 1 || Ground.grid_rows < 1) return;
  if (!std::isfinite(centre[0]) || !std::isfinite(centre[2]) || !std::isfinite(r)) return;
  int64_t c0, c1, r0, r1;
  grid_range(centre[0] - r, centre[0] + r, Ground.grid_cols, &c0, &c1);
  grid_range(centre[2] - r, centre[2] + r, Ground.grid_rows, &r0, &r1);
  if (c1 < 0 || r1 < 0 || c0 >= Ground.grid_cols || r0 >= Ground.grid_rows) return;
  c0 = std::max<int64_t>(c0, 0);
  r0 = std::max<int64_t>(r0, 0);
  c1 = std::min<int64_t>(c1, Ground.grid_cols - 1);
  r1 = std::min<int64_t>(r1, Ground.grid_rows - 1);
  if (c0 > c1 || r0 > r1) return;
  for (int64_t row = r0; row <= r1; row++) {
    for (int64_t col = c0; col <= c1; col++) {
      const GridCell& cell = Ground.grid_cells[row * Ground.grid_cols + col];
      for (int32_t qi = cell.first_quad; qi < cell.first_quad + cell.quad_count; qi++) {
        const Quad& q = Ground.quads[qi];
        if (Ground.surface_types[Ground.texture_surface[q.texture[0]]].no_contact != 0) continue;
        // The quad's own vertex group: the one its indices were checked
        // against when the world was loaded (that of its cell).
        if (!Ground.vertex_groups[q.vertex_slot].copy) continue;
        // The reach table skips runs of 64 and of 8 triangles, and single
        // triangles, that the test below would reject for this sphere anyway.
        const GroundReach* chunks = GroundChunkReach ? GroundChunkReach + GroundChunkFirst[qi] : nullptr;
        const GroundReach* runs = chunks && ground_run_reach ? ground_run_reach + ground_run_first[qi] : nullptr;
        const TriangleReach* reach = GroundTriReach ? GroundTriReach + GroundTriFirst[qi] : nullptr;
        for (int32_t k = 0; k < q.tri_count; k++) {
          if (runs && k % GroundRunSize == 0 && !ground_reach_may_touch(runs[k / GroundRunSize], centre, r)) {
            k += GroundRunSize - 1;
            continue;
          }
          if (chunks && k % GroundChunkSize == 0 && !ground_reach_may_touch(chunks[k / GroundChunkSize], centre, r)) {
            k += GroundChunkSize - 1;
            continue;
          }
          if (reach && !triangle_may_touch(reach[k], centre, r)) continue;
          int64_t tri = int64_t(q.first_tri) + k;
          const uint16_t* idx = Ground.world_indices + tri * 3;
          const float* v[3] = {world_vertex(q, idx[0]), world_vertex(q, idx[1]), world_vertex(q, idx[2])};
          if (!sphere_reaches_triangle(v, Ground.tri_normals[tri], centre, r)) continue;
          candidate_shape(v, &CandidateShapes[CandidateCount]);
          CandidateCodes[CandidateCount++] = candidate_code(qi, k);
          if (CandidateCount == CandidateLimit) return;
        }
      }
    }
  }
}

int64_t segment_hits_world(const float from[3], const float to[3], float point[3]) {
  float dir[3];
  sub3(to, from, dir);
  for (int32_t c = 0; c < CandidateCount; c++) {
    const CandidateShape& t = CandidateShapes[c];
    // Only a segment running against the front face can hit; one that runs
    // along the plane or starts behind it cannot.
    if (!(vec3_dot(t.n, dir) < 0.0f)) continue;
    float fa[3], ta[3];
    sub3(from, t.v0, fa);
    sub3(to, t.v0, ta);
    float a = vec3_dot(fa, t.n), b = vec3_dot(ta, t.n);
    if (!(a >= 0.0f && b < 0.0f)) continue;
    float s = a / (a - b);
    point[0] = from[0] + dir[0] * s;
    point[1] = from[1] + dir[1] * s;
    point[2] = from[2] + dir[2] * s;
    // Weights of the hit point: its distance from each edge through V0,
    // measured across the edge, as a share of the opposite vertex's.
    float qv[3];
    sub3(point, t.v0, qv);
    float t2 = vec3_dot(qv, t.g1) / t.e2_across;
    float t1 = vec3_dot(qv, t.g2) / t.e1_across;
    if (!(t1 >= 0.0f && t1 < 1.0f && t2 >= 0.0f && t2 < 1.0f && t1 + t2 < 1.0f)) continue;
    LastHit.normal[0] = t.n[0];
    LastHit.normal[1] = t.n[1];
    LastHit.normal[2] = t.n[2];
    LastHit.t1 = t1;
    LastHit.t2 = t2;
    return CandidateCodes[c] + 1;
  }
  return 0;
}

namespace {

// What one hull point's test found.
struct HullHit {
  float push[3];  // how far the point lies behind the surface, along its normal
  float dv[3];    // m/s, velocity change at the point
};

// Hull point i against the candidates. The segment runs from the body's
// start-of-step centre, 1 unit above the floor, to where the point is now:
// a point that has passed through a surface during the step is caught even
// when it ends far behind it. Returns true on a hit.
bool test_hull_point(CarState* car, int i, const float start[3], float dt, float damp_axes[3], HullHit* out) {
  const float* m = car->orient;
  const float body[3] = {car->hull_point[i][0], car->hull_point[i][1] + 0.1f, car->hull_point[i][2]};
  float offset[3], w[3], u[3], hit[3];
  mat3_apply(m, body, offset);
  for (int k = 0; k < 3; k++) w[k] = car->pos[k] + offset[k];
  hull_point_velocity(car, offset, u);
  if (segment_hits_world(start, w, hit) == 0) {
    *out = HullHit{};
    car->hull_contact[i] = 0;
    return false;
  }
  const float* n = LastHit.normal;
  float behind[3];
  sub3(hit, w, behind);
  float depth = vec3_dot(behind, n);
  for (int k = 0; k < 3; k++) out->push[k] = n[k] * depth;

  float un = vec3_dot(u, n);
  if (un < 0.0f) {
    // Moving into the surface: the axes facing the contact get damped if
    // this is the only point touching.
    float rel[3], local[3];
    sub3(hit, car->pos, rel);
    mat3_apply_transposed(m, rel, local);
    vec3_normalise(local);
    for (int k = 0; k < 3; k++) damp_axes[k] = std::fabs(local[k]);
    float normal_part[3], tangential[3];
    for (int k = 0; k < 3; k++) {
      normal_part[k] = un * n[k];
      tangential[k] = u[k] - normal_part[k];
    }
    // Friction along the surface grows with the speed into it, 20 (m/s) per
    // (m/s) and second, and never reverses the sliding.
    float slide = vec3_length(tangential);
    float friction = std::min(-un * dt * 20.0f, slide);
    // The roof points stop their motion into the surface; the floor points
    // keep 30 % of it.
    float keep = i >= 4 ? 1.0f : 0.7f;
    for (int k = 0; k < 3; k++) {
      float t = slide > 0.0f ? -friction * tangential[k] / slide : 0.0f;
      out->dv[k] = t - keep * normal_part[k];
    }
    float size = vec3_length(out->dv);
    if (car->hull_contact[i] == 0 && size > 4.0f) start_crash_sound(hit, size);
  } else {
    out->dv[0] = out->dv[1] = out->dv[2] = 0.0f;
  }
  car->hull_contact[i] = 1;
  return true;
}

}  // namespace

void collide_hull_with_world(CarState* car, float dt) {
  const float* m = car->orient;
  // Start of every hull segment: the start-of-step position, 1 unit up the
  // body's present up axis.
  const float start[3] = {car->prev_pos[0] + 0.1f * m[1], car->prev_pos[1] + 0.1f * m[4],
                          car->prev_pos[2] + 0.1f * m[7]};
  float damp_axes[3] = {0.0f, 0.0f, 0.0f};
  HullHit hits[6];
  int touching = 0;
  for (int i = 0; i < 6; i++) {
    if (test_hull_point(car, i, start, dt, damp_axes, &hits[i])) touching++;
  }
  if (touching == 0) return;

  // Push-out along the summed penetration, by the deepest point's share of it.
  float total[3] = {0.0f, 0.0f, 0.0f};
  for (const HullHit& h : hits) {
    for (int k = 0; k < 3; k++) total[k] += h.push[k];
  }
  float len = vec3_length(total);
  if (len > 0.0f) {
    const float dir[3] = {total[0] / len, total[1] / len, total[2] / len};
    float depth = 0.0f;
    for (const HullHit& h : hits) depth = std::max(depth, vec3_dot(h.push, dir));
    for (int k = 0; k < 3; k++) car->pos[k] += depth * dir[k];
  }

  // Velocity changes, shared among the touching points, applied at each
  // point pulled 2 units toward the body origin and raised 1 unit. A zero
  // change changes nothing and is skipped.
  for (int i = 0; i < 6; i++) {
    const float* dv = hits[i].dv;
    if (dv[0] == 0.0f && dv[1] == 0.0f && dv[2] == 0.0f) continue;
    const float* h = car->hull_point[i];
    float hl = vec3_length(h);
    float pull = hl > 0.0f ? 1.0f - 2.0f / hl : 0.0f;
    const float lever_body[3] = {h[0] * pull, h[1] * pull + 1.0f, h[2] * pull};
    float lever[3];
    mat3_apply(m, lever_body, lever);
    const float share[3] = {dv[0] / float(touching), dv[1] / float(touching), dv[2] / float(touching)};
    apply_velocity_change(car, lever, share);
  }

  // One point touching: damp the rotation about the body axes that face the
  // contact, at 2 per second.
  if (touching == 1) {
    for (int k = 0; k < 3; k++) car->ang_vel[k] -= dt * damp_axes[k] * car->ang_vel[k] * 2.0f;
  }
}
