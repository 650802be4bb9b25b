// The sample world's track as designed: its size and curves, the signs along
// the straights with their lanes, and the sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/worldgen/terrain.h"
#include "tools/worldgen/track_description.h"
#include "tools/worldgen/track_design.h"

using namespace worldgen;

namespace {

TrackDesign vexar() {
  TrackDescription d;
  TrackDesign t;
  std::string error;
  EXPECT_TRUE(parse_track_description(default_track_description(), &d, &error)) << error;
  EXPECT_TRUE(design_track(d, &t, &error)) << error;
  return t;
}

TEST(SampleTrack, ClosedLoopOfThreeToFourKilometres) {
  TrackDesign t = vexar();
  EXPECT_TRUE(t.closed);
  EXPECT_GT(t.length, 3000);
  EXPECT_LT(t.length, 4000);
  // Points equally spaced, 2 ... 5 m apart.
  ASSERT_GT(t.point_s.size(), 600u);
  double spacing = t.point_s[1] - t.point_s[0];
  EXPECT_GE(spacing, 2);
  EXPECT_LE(spacing, 5);
  EXPECT_NEAR(t.length - t.point_s.back(), spacing, 1e-9);
  // The loop ends where it starts, heading the same way.
  CurvePoint a = design_at(t, 0), b = design_at(t, t.length - 1e-9);
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
  // The cars start 150 m before the end, on the straight.
  EXPECT_DOUBLE_EQ(t.start_s, t.length - 150);
  EXPECT_EQ(design_at(t, t.start_s).curvature, 0);
}

TEST(SampleTrack, CurvesBetweenSixtyAndFiveHundredMetres) {
  TrackDesign t = vexar();
  double smallest = 1e9, largest = 0, straight = 0;
  for (const CurvePiece& p : t.pieces) {
    if (p.k0 == 0 && p.k1 == 0) straight = std::max(straight, p.length);
    if (p.k0 == p.k1 && p.k0 != 0) {
      EXPECT_GT(p.k0, 0) << "every corner of the clockwise loop turns right";
      smallest = std::min(smallest, 1 / p.k0);
      largest = std::max(largest, 1 / p.k0);
    }
  }
  EXPECT_DOUBLE_EQ(smallest, 60);
  EXPECT_DOUBLE_EQ(largest, 500);
  EXPECT_GT(straight, 600);
}

TEST(SampleTrack, SignsAboutEveryHundredFiftyMetresInBalancedOrder) {
  TrackDesign t = vexar();
  std::vector<PlacedSign> lanes;
  int notices = 0;
  for (const PlacedSign& g : t.signs) {
    if (g.lane == 0) notices++;
    else lanes.push_back(g);
    // On a straight, clear of the curves.
    EXPECT_EQ(design_at(t, g.s).curvature, 0) << g.s;
    EXPECT_GT(std::min(distance_from_transition(t, g.s), 1e9), 9.9) << g.s;
  }
  EXPECT_EQ(notices, 2);
  ASSERT_EQ(lanes.size(), 10u);
  std::map<int, int> count;
  for (const PlacedSign& g : lanes) count[g.lane]++;
  for (int l = 1; l <= 5; l++) EXPECT_EQ(count[l], 2) << "lane " << l;
  // In driving order from the start: 150 m apart within a stretch, never
  // the same lane twice in a row, and the first not the lane the cars start in.
  auto ahead = [&](double s) { return std::fmod(s - t.start_s + t.length, t.length); };
  std::sort(lanes.begin(), lanes.end(), [&](const PlacedSign& a, const PlacedSign& b) { return ahead(a.s) < ahead(b.s); });
  EXPECT_NE(lanes[0].lane, 3);
  int gaps_of_150 = 0;
  for (size_t i = 0; i < lanes.size(); i++) {
    const PlacedSign& next = lanes[(i + 1) % lanes.size()];
    EXPECT_NE(lanes[i].lane, next.lane) << i;
    gaps_of_150 += std::fabs(std::fmod(next.s - lanes[i].s + t.length, t.length) - 150) < 1e-6;
  }
  EXPECT_EQ(gaps_of_150, 8);
}

TEST(SampleTrack, SectionsAtTheStretches) {
  TrackDesign t = vexar();
  ASSERT_EQ(t.sections.size(), 4u);
  EXPECT_TRUE(std::is_sorted(t.sections.begin(), t.sections.end()));
  // Sections 2 and 4 begin the two straights with signs.
  for (size_t k : {size_t(1), size_t(3)}) {
    bool sign_within = false;
    for (const PlacedSign& g : t.signs) sign_within = sign_within || (g.s >= t.sections[k] && g.s < t.sections[k] + 100);
    EXPECT_TRUE(sign_within) << k;
  }
}

// An open road: the cars start at its beginning, and the ground's road runs
// on straight for RoadRunOut beyond both ends (without it the terrain's cut
// along the road left a hole there, and a car at either end fell through).
TEST(OpenRoad, StartsAtItsBeginningWithRoadBeyondBothEnds) {
  TrackDescription d;
  TrackDesign t;
  std::string error;
  ASSERT_TRUE(parse_track_description("closed no\nhills 0\nstraight 200\narc left 200 30\nstraight 200\n", &d, &error))
      << error;
  ASSERT_TRUE(design_track(d, &t, &error)) << error;
  EXPECT_EQ(t.start_s, 0.0);

  CentreLineField field;
  build_centre_line_field(t, &field);
  int cols = 0, rows = 0;
  const RoadProfile profile = road_profile(d.road_width);
  grid_for_track(t, profile, &cols, &rows);
  const TerrainShape shape{d.seed, d.hills, cols, rows, profile, &field};
  Ground g;
  build_ground(t, shape, &g);

  // Where the road's asphalt reaches along the track: from the nearest
  // centre-line s of every road vertex (the field holds the run-outs too).
  double s_min = 1e9, s_max = -1e9;
  for (const GroundTriangle& tri : g.triangles) {
    if (tri.kind != GROUND_ROAD) continue;
    for (uint32_t v : tri.v) {
      const double s = centre_line_nearest_s(field, g.vertices[v].x / 10, g.vertices[v].z / 10, 20);
      s_min = std::min(s_min, s);
      s_max = std::max(s_max, s);
    }
  }
  EXPECT_NEAR(s_min, -RoadRunOut, 0.5);
  EXPECT_NEAR(s_max, t.length + RoadRunOut, 0.5);
  // The run-outs go straight on along the ends' headings.
  const CurvePoint end = design_at(t, t.length), past = ground_line_at(t, t.length + 50);
  EXPECT_NEAR(past.x, end.x + 50 * std::sin(end.heading), 1e-9);
  EXPECT_NEAR(past.z, end.z + 50 * std::cos(end.heading), 1e-9);
  // Every point of the run-outs lies inside the grid, with room to spare.
  for (double s : {-RoadRunOut, t.length + RoadRunOut}) {
    const CurvePoint c = ground_line_at(t, s);
    EXPECT_GT(grid_edge_distance(shape, c.x, c.z), 100.0) << s;
  }
}

}  // namespace
