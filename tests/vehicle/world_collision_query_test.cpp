// Candidate triangles near a point and the segment test against them, on
// small worlds written and loaded by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "track/ground_index.h"

#include "vehicle/world_collision.h"
#include "vehicle/ground_world.h"

namespace {

std::vector<int64_t> candidates() { return std::vector<int64_t>(CandidateCodes, CandidateCodes + CandidateCount); }

// One triangle V0 = (0, 0, 0), V1 = (0, 0, 100), V2 = (100, 0, 0) in the
// single cell, facing up; flipped: the same vertices wound the other way.
GroundWorld one_triangle(bool flipped = false) {
  GroundWorld g;
  GroundTri t{{V3{0, 0, 0}, V3{0, 0, 100}, V3{100, 0, 0}}};
  if (flipped) std::swap(t.v[1], t.v[2]);
  g.add(0, {t});
  return g;
}

}  // namespace

TEST(GatherCandidates, SphereMustReachTheTriangleInsideItsEdges) {
  ScenarioWorkdir w;
  ASSERT_TRUE(one_triangle().load(w));
  struct Case {
    const char* name;
    float centre[3];
    float r;
    bool found;
  };
  const Case cases[] = {
      {"above the middle, within reach", {20, 5, 20}, 10, true},
      {"above the middle, out of reach of the plane", {20, 15, 20}, 10, false},
      {"exactly one radius above the plane", {20, 10, 20}, 10, false},
      {"below the plane (spheres reach from both sides)", {20, -5, 20}, 10, true},
      {"beside edge V0V1, circle overlaps the edge", {-5, 0, 50}, 10, true},
      {"beside edge V0V1, circle wholly outside", {-15, 0, 50}, 10, false},
      {"beyond the hypotenuse, circle wholly outside", {60, 0, 60}, 10, false},
      {"beyond the hypotenuse, circle overlaps it", {55, 0, 55}, 10, true},
      {"past vertex V1, reaching it", {0, 0, 105}, 10, true},
      {"past vertex V1, wholly beyond it", {0, 0, 115}, 10, false},
      // Beside V1 out of reach, but inside every edge's strip: the test is
      // conservative in the corner regions.
      {"corner region beside V1", {-8, 0, 108}, 10, true},
  };
  for (const Case& c : cases) {
    gather_candidates(c.centre, c.r);
    EXPECT_EQ(CandidateCount, c.found ? 1 : 0) << c.name;
    if (c.found && CandidateCount == 1) {
      EXPECT_EQ(candidate_quad(CandidateCodes[0]), 0) << c.name;
      EXPECT_EQ(candidate_tri(CandidateCodes[0]), 0) << c.name;
    }
  }
}

TEST(GatherCandidates, OutsideTheGridTheListIsEmpty) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.cols = 3;
  g.rows = 3;
  g.add(4, GroundWorld::floor(-512, -512, 512, 512, 0));
  ASSERT_TRUE(g.load(w));
  const float inside[3] = {0, 1, 0};
  gather_candidates(inside, 5);
  EXPECT_EQ(CandidateCount, 2);
  // The grid spans -1536 ... 1536; far outside on each side nothing is found,
  // and non-finite positions are simply outside.
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const float outside[][3] = {{-5000, 1, 0}, {5000, 1, 0}, {0, 1, -5000}, {0, 1, 5000}, {1e30f, 1, 1e30f},
                              {nan, 1, 0},   {0, 1, nan},  {inf, 1, 0}};
  for (const auto& p : outside) {
    CandidateCount = 99;
    gather_candidates(p, 5);
    EXPECT_EQ(CandidateCount, 0) << p[0] << " " << p[2];
  }
  gather_candidates(inside, nan);
  EXPECT_EQ(CandidateCount, 0);
}

TEST(GatherCandidates, SkipsDegenerateTrianglesWrongWindingAndNoContactSurfaces) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.add(0, {GroundTri{{V3{0, 0, 0}, V3{0, 0, 100}, V3{0, 0, 100}}}});  // two equal vertices
  g.add(0, {GroundTri{{V3{0, 0, 0}, V3{0, 0, 100}, V3{100, 0, 0.0004f}}}});  // fine
  GroundQuad& ghost = g.add(0, GroundWorld::floor(-100, -100, 100, 100, 1));
  ghost.texture[0] = 3;  // snow: a surface the ground contact ignores
  g.surfaces = {{"Road", {0, 100, 100, 0, 0, 1}, 0}, {"Ghost", {0, 100, 100, 0, 0, 1}, 1}};
  g.texture_surface[3] = 1;
  ASSERT_TRUE(g.load(w));
  // The normal table entry of the fine triangle reversed: its winding no
  // longer matches and it is no candidate either.
  const float centre[3] = {20, 2, 20};
  gather_candidates(centre, 10);
  ASSERT_EQ(candidates(), std::vector<int64_t>{candidate_code(1, 0)});
  for (float& c : Ground.tri_normals[1]) c = -c;
  gather_candidates(centre, 10);
  EXPECT_EQ(CandidateCount, 0);
  // A NaN normal from a bad file is no candidate.
  Ground.tri_normals[1][0] = Ground.tri_normals[1][1] = Ground.tri_normals[1][2] = std::nanf("");
  gather_candidates(centre, 10);
  EXPECT_EQ(CandidateCount, 0);
}

TEST(GatherCandidates, GridOrderRowsOuterColumnsInner) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.cols = 2;
  g.rows = 2;
  // Cells: (c0, r0) x -1536 ... -512, z -1536 ... -512; the four meet at (-512, -512).
  const float x[2] = {-1536, -512}, z[2] = {-1536, -512};
  for (int cell = 3; cell >= 0; cell--) {
    int c = cell % 2, r = cell / 2;
    g.add(cell, GroundWorld::floor(x[c], z[r], x[c] + 1024, z[r] + 1024, 0));
  }
  ASSERT_TRUE(g.load(w));
  const float centre[3] = {-512, 1, -512};
  gather_candidates(centre, 20);
  // Quads are numbered in cell order by the file: cell k holds quad k.
  std::vector<int64_t> got = candidates();
  // Every code appears in ascending grid order (the exact set depends on
  // which half of each square touches the corner).
  ASSERT_GE(got.size(), 4u);
  for (size_t i = 1; i < got.size(); i++) EXPECT_LT(got[i - 1], got[i]);
  for (int q = 0; q < 4; q++) {
    bool any = false;
    for (int64_t c : got) any = any || candidate_quad(c) == q;
    EXPECT_TRUE(any) << "quad " << q;
  }
}

TEST(GatherCandidates, StopsAt2048) {
  ScenarioWorkdir w;
  GroundWorld g;
  std::vector<GroundTri> many;
  for (int i = 0; i < 3000; i++) {
    float x = float(i % 60) * 2, z = float(i / 60) * 2;
    many.push_back(GroundTri{{V3{x, 0, z}, V3{x, 0, z + 1}, V3{x + 1, 0, z}}});
  }
  g.add(0, many);
  ASSERT_TRUE(g.load(w));
  const float centre[3] = {60, 1, 50};
  gather_candidates(centre, 200);
  ASSERT_EQ(CandidateCount, CandidateLimit);
  for (int32_t i = 0; i < CandidateCount; i++) EXPECT_EQ(CandidateCodes[i], candidate_code(0, i));
}

// A world with more than 32,767 quads (the limit of a quad x 65536 code in 32
// bits): the ground under the car is quad 40,000, and is found and reported
// with its own number.
TEST(GatherCandidates, QuadNumbersAbove32767) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.empty_quads_first = 40000;
  g.add(0, GroundWorld::floor(-100, -100, 100, 100, 0));
  ASSERT_TRUE(g.load(w));
  const float centre[3] = {10, 5, 10};
  gather_candidates(centre, 20);
  ASSERT_EQ(CandidateCount, 2);
  EXPECT_EQ(candidate_quad(CandidateCodes[0]), 40000);
  EXPECT_EQ(candidate_tri(CandidateCodes[1]), 1);
  const float from[3] = {10, 5, 10}, to[3] = {10, -5, 10};
  float p[3];
  int64_t hit = segment_hits_world(from, to, p);
  ASSERT_NE(hit, 0);
  EXPECT_EQ(candidate_quad(hit - 1), 40000);
}

TEST(SegmentHitsWorld, FrontFaceOnlyEdgesAndVertices) {
  ScenarioWorkdir w;
  ASSERT_TRUE(one_triangle().load(w));
  const float centre[3] = {30, 0, 30};
  gather_candidates(centre, 200);
  ASSERT_EQ(CandidateCount, 1);
  struct Case {
    const char* name;
    float from[3], to[3];
    bool hit;
    float t1, t2;  // expected weights on a hit
  };
  const Case cases[] = {
      {"straight down through the inside", {20, 10, 30}, {20, -10, 30}, true, 0.3f, 0.2f},
      {"slanted down through the inside", {10, 10, 10}, {30, -10, 50}, true, 0.3f, 0.2f},
      {"from below (back face)", {20, -10, 30}, {20, 10, 30}, false, 0, 0},
      {"along the plane", {-10, 0, 30}, {90, 0, 30}, false, 0, 0},
      {"starting behind the plane", {20, -1, 30}, {20, -10, 30}, false, 0, 0},
      {"ending exactly on the plane", {20, 10, 30}, {20, 0, 30}, false, 0, 0},
      {"starting exactly on the plane", {20, 0, 30}, {20, -10, 30}, true, 0.3f, 0.2f},
      {"on the edge V0V1 (t2 = 0)", {0, 10, 50}, {0, -10, 50}, true, 0.5f, 0.0f},
      {"on the edge V0V2 (t1 = 0)", {50, 10, 0}, {50, -10, 0}, true, 0.0f, 0.5f},
      {"exactly on V1 (t1 = 1)", {0, 10, 100}, {0, -10, 100}, false, 0, 0},
      {"on the hypotenuse (t1 + t2 = 1)", {50, 10, 50}, {50, -10, 50}, false, 0, 0},
      {"outside beside V0V1", {-1, 10, 50}, {-1, -10, 50}, false, 0, 0},
  };
  for (const Case& c : cases) {
    float p[3] = {0, 0, 0};
    LastHit = SegmentHit{};
    int64_t got = segment_hits_world(c.from, c.to, p);
    EXPECT_EQ(got, c.hit ? candidate_code(0, 0) + 1 : 0) << c.name;
    if (!c.hit || got == 0) continue;
    EXPECT_NEAR(p[1], 0.0f, 1e-5f) << c.name;
    EXPECT_NEAR(LastHit.t1, c.t1, 1e-6f) << c.name;
    EXPECT_NEAR(LastHit.t2, c.t2, 1e-6f) << c.name;
    EXPECT_FLOAT_EQ(LastHit.normal[1], 1.0f) << c.name;
    // hit = V0 + t1 (V1 - V0) + t2 (V2 - V0)
    EXPECT_NEAR(p[0], 100 * LastHit.t2, 1e-3f) << c.name;
    EXPECT_NEAR(p[2], 100 * LastHit.t1, 1e-3f) << c.name;
  }
}

TEST(SegmentHitsWorld, FirstHitInListOrderNotTheNearest) {
  ScenarioWorkdir w;
  GroundWorld g;
  g.add(0, GroundWorld::floor(-100, -100, 100, 100, 0));   // quad 0, lower
  g.add(0, GroundWorld::floor(-100, -100, 100, 100, 10));  // quad 1, upper
  ASSERT_TRUE(g.load(w));
  const float centre[3] = {10, 5, 10};
  gather_candidates(centre, 20);
  ASSERT_EQ(CandidateCount, 4);
  const float from[3] = {10, 20, 20}, to[3] = {10, -5, 20};
  float p[3];
  int64_t hit = segment_hits_world(from, to, p);
  ASSERT_NE(hit, 0);
  EXPECT_EQ(candidate_quad(hit - 1), 0);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  // Without the lower floor in reach of the segment, the upper one answers.
  const float short_to[3] = {10, 5, 20};
  hit = segment_hits_world(from, short_to, p);
  ASSERT_NE(hit, 0);
  EXPECT_EQ(candidate_quad(hit - 1), 1);
  EXPECT_FLOAT_EQ(p[1], 10.0f);
}

TEST(SegmentHitsWorld, NoCandidatesNoHit) {
  ScenarioWorkdir w;
  ASSERT_TRUE(one_triangle().load(w));
  const float far[3] = {5000, 0, 5000};
  gather_candidates(far, 10);
  const float from[3] = {20, 10, 30}, to[3] = {20, -10, 30};
  float p[3];
  EXPECT_EQ(segment_hits_world(from, to, p), 0);
}

// The reach table only saves work, also for awkward triangles: slivers,
// obtuse ones, steep and overhanging ones, tiny and huge ones, at spheres
// placed all around them.
TEST(GatherCandidates, ReachTableFindsTheSameCandidatesForAwkwardTriangles) {
  ScenarioWorkdir w;
  GroundWorld g;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-400.0f, 400.0f), off(-60.0f, 60.0f), scale(0.01f, 1.0f);
  std::vector<GroundTri> tris;
  for (int i = 0; i < 600; i++) {
    V3 a{pos(rng), pos(rng) * 0.1f, pos(rng)};
    float s = scale(rng) * scale(rng);  // mostly small, some large
    V3 b{a[0] + off(rng) * s * 4, a[1] + off(rng) * s, a[2] + off(rng) * s * 4};
    V3 c{a[0] + off(rng) * s * 4, a[1] + off(rng) * s, a[2] + off(rng) * s * 4};
    if (i % 5 == 0) {
      // A sliver: c close to the line a-b.
      for (int k = 0; k < 3; k++) c[k] = a[k] + 0.5f * (b[k] - a[k]) + (k == 1 ? 0.02f : 0.0f);
    }
    tris.push_back(GroundTri{{a, b, c}});
  }
  for (size_t k = 0; k < tris.size(); k += 37) {
    g.add(0, std::vector<GroundTri>(tris.begin() + long(k), tris.begin() + long(std::min(k + 37, tris.size()))));
  }
  ASSERT_TRUE(g.load(w));
  ASSERT_NE(GroundTriReach, nullptr);
  std::uniform_real_distribution<float> radius(0.5f, 80.0f);
  int nonempty = 0;
  for (int q = 0; q < 3000; q++) {
    const float c[3] = {pos(rng), pos(rng) * 0.1f, pos(rng)};
    float r = radius(rng);
    gather_candidates(c, r);
    std::vector<int64_t> fast = candidates();
    TriangleReach* tri_reach = GroundTriReach;
    GroundReach* chunk_reach = GroundChunkReach;
    GroundTriReach = nullptr;
    GroundChunkReach = nullptr;
    gather_candidates(c, r);
    GroundTriReach = tri_reach;
    GroundChunkReach = chunk_reach;
    ASSERT_EQ(fast, candidates()) << c[0] << " " << c[1] << " " << c[2] << " r " << r;
    nonempty += !fast.empty();
  }
  EXPECT_GT(nonempty, 300);
}
