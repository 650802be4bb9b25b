// A reach table over the world triangles, built when a scenario is loaded:
// for every triangle of every quad, and for every run of eight of them, a
// centre and a reach such that a sphere (c, r) farther than base + per_r x r
// from the centre can never pass the ground contact's candidate test. The
// candidate search uses it only to skip work; its results are the same.
#pragma once
#include <cstdint>

// A run of triangles: out of reach when farther than base + per_r x r.
struct GroundReach {
  float centre[3];  // world units
  float base;       // world units; infinite: always test
  float per_r;      // reach grows by this much per unit of sphere radius
};

// One triangle: out of reach when the squared distance exceeds
// r^2 + s2 ((a + r)^2 + (b + r)^2) (the strip half-widths a, b widened by the
// circle's radius, spread by the strips' slant s2).
struct TriangleReach {
  float centre[3];  // world units
  float a, b;       // world units
  float s2;         // infinite: always test
};

const int32_t GroundChunkSize = 8;  // triangles of one quad per chunk
const int32_t GroundRunChunks = 8;  // chunks of one quad per run
const int32_t GroundRunSize = GroundChunkSize * GroundRunChunks;  // triangles per run

// Per quad: its first triangle entry and first chunk entry. Entry of
// triangle k of quad q: GroundTriFirst[q] + k; its chunk:
// GroundChunkFirst[q] + k / GroundChunkSize. All null when there is no
// table (no world, or quads that share triangles too often to be worth it).
extern int64_t* GroundTriFirst;
extern int64_t* GroundChunkFirst;
extern TriangleReach* GroundTriReach;
extern GroundReach* GroundChunkReach;
// Runs of GroundRunChunks chunks of one quad, for skipping far chunks eight
// at a time: run j of quad q is ground_run_reach[ground_run_first[q] + j]
// (present with the chunk entries).
extern int64_t* ground_run_first;
extern GroundReach* ground_run_reach;

// True when the sphere (c, r) may reach what the entry covers.
inline bool ground_reach_may_touch(const GroundReach& g, const float c[3], float r) {
  float dx = c[0] - g.centre[0], dy = c[1] - g.centre[1], dz = c[2] - g.centre[2];
  float reach = g.base + g.per_r * r;
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}
inline bool triangle_may_touch(const TriangleReach& t, const float c[3], float r) {
  float dx = c[0] - t.centre[0], dy = c[1] - t.centre[1], dz = c[2] - t.centre[2];
  float wa = t.a + r, wb = t.b + r;
  return dx * dx + dy * dy + dz * dz <= r * r + t.s2 * (wa * wa + wb * wb);
}

// Builds the table from the loaded quads, indices, vertex copies and normals
// (replacing any earlier one). Without memory the table stays absent.
void build_ground_index();
void release_ground_index();
