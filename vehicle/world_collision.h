// The car against the world triangles: the candidate triangles near the car,
// the segment test every ray and hull point uses, and the hull points kept out
// of the world with a push-out, a velocity change and a crash sound.
#pragma once
#include <cstdint>

struct CarState;

// Candidate list: the triangles within reach of the car being stepped,
// rebuilt at the start of each step and shared by all its queries. A code is
// quad << 32 | triangle within the quad (64 bits, so every quad number and
// every triangle count of a loadable world fits).
const int32_t CandidateLimit = 2048;
extern int64_t CandidateCodes[CandidateLimit];
extern int32_t CandidateCount;

inline int64_t candidate_code(int32_t quad, int32_t tri_in_quad) {
  return int64_t(uint64_t(uint32_t(quad)) << 32 | uint32_t(tri_in_quad));
}
inline int32_t candidate_quad(int64_t code) { return int32_t(uint64_t(code) >> 32); }
inline int32_t candidate_tri(int64_t code) { return int32_t(uint32_t(uint64_t(code))); }

// Result of the last segment query that hit: the triangle's unit normal
// (from its vertices) and the hit point's weights t1, t2 between the
// vertices (hit = V0 + t1 (V1 - V0) + t2 (V2 - V0)).
struct SegmentHit {
  float normal[3];
  float t1, t2;
};
extern SegmentHit LastHit;

// Fills the candidate list with the triangles that come within distance r
// (world units) of centre. Outside the grid the list stays empty. Quads whose
// layer-1 texture has a surface type flagged "no contact" are left out, as are
// degenerate triangles and those facing away from their stored normal. What
// the segment test needs of each candidate is worked out here, once per
// step: gather again after the world's triangles change.
void gather_candidates(const float centre[3], float r);

// 0 when the segment from -> to hits no candidate from its front side, else
// the code of the first candidate hit, in list order, plus 1. On a hit point
// is the hit point and LastHit holds its normal and weights. point may have
// been written even when nothing is hit.
int64_t segment_hits_world(const float from[3], const float to[3], float point[3]);

// The six hull points against the candidates, after this step's position and
// orientation are integrated: pushes the body out of the world, changes the
// velocities of the points that move into it, damps the rotation when one
// point touches, and starts a crash sound on a hard first touch.
void collide_hull_with_world(CarState* car, float dt);
