#include "track/track.h"
#include "track/track_curves.h"
#include "support/scenario_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float StartPos[3] = {10, 20, 30};
const float StartOrient[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};

struct TrackFile {
  TempDir dir;
  bool load(const std::string& bytes) {
    return load_track_file(dir.write("t.trk", bytes).c_str(), StartPos, StartOrient);
  }
  bool load(const std::vector<FixturePoint>& pts, bool closed) {
    bool ok = load(track_file_bytes(pts, closed));
    if (ok) compute_track_curves();
    return ok;
  }
  ~TrackFile() { release_track(); }
};

TEST(Track, CircleRadiusFromGeometryWithSignByDirection) {
  // 100 m circle, points about 5 m apart, closed.
  const float R = 1000.0f;
  const float circumference = 2.0f * 3.14159265f * R;
  for (float sign : {1.0f, -1.0f}) {
    TrackFile t;
    ASSERT_TRUE(t.load(track_from_pieces({{circumference, sign * R}}, 50.0f, false), true));
    EXPECT_TRUE(TrackClosed);
    for (int32_t i = 0; i < TrackPointCount; i++) {
      EXPECT_NEAR(TrackPoints[i].curve_radius, sign * 100.0f, 2.0f) << "point " << i;
    }
  }
}

TEST(Track, StraightTrackHasNoApexAndNoClass) {
  TrackFile t;
  ASSERT_TRUE(t.load(track_from_pieces({{2000.0f, 0.0f}}, 20.0f), false));
  EXPECT_EQ(TrackPointCount, 101);
  EXPECT_FALSE(TrackClosed);
  for (int32_t i = 0; i < TrackPointCount; i++) {
    EXPECT_EQ(TrackPoints[i].curve_radius, 0.0f);
    EXPECT_EQ(TrackPoints[i].radius, 0.0f);
    EXPECT_EQ(TrackPoints[i].apex, 0);
    EXPECT_EQ(TrackPoints[i].curve_class, 0);
  }
  EXPECT_FLOAT_EQ(TrackLength, 2000.0f);
  EXPECT_FLOAT_EQ(LineLength, 2000.0f);
}

// A 30 m right curve, a straight gap, a 100 m left curve, each curve 15 m
// long; points 1 m apart on an open track.
struct OppositeCase {
  float gap_m;
  int first_class;  // points up to the first apex
};

TEST(Track, OppositeCurvesCloserThan52mAreAnSBend) {
  const OppositeCase cases[] = {{4.0f, 5}, {60.0f, 3}};
  for (const OppositeCase& c : cases) {
    TrackFile t;
    std::vector<TrackPiece> pieces = {{500, 0}, {150, 300}, {c.gap_m * 10, 0}, {150, -1000}, {500, 0}};
    ASSERT_TRUE(t.load(track_from_pieces(pieces, 10.0f), false));
    int apexes[2], found = 0;
    for (int32_t i = 0; i < TrackPointCount; i++) {
      if (TrackPoints[i].apex == i && found < 2) apexes[found++] = i;
    }
    ASSERT_EQ(found, 2) << "gap " << c.gap_m;
    EXPECT_GT(TrackPoints[apexes[0]].curve_radius, 0.0f);
    EXPECT_NEAR(TrackPoints[apexes[0]].curve_radius, 30.0f, 1.0f);
    EXPECT_NEAR(TrackPoints[apexes[1]].curve_radius, -100.0f, 3.0f);
    // Points up to the first apex, and after the last one (ownership wraps),
    // warn of the first curve; the points between the apexes of the second.
    EXPECT_EQ(TrackPoints[0].apex, apexes[0]);
    EXPECT_EQ(TrackPoints[0].curve_class, c.first_class) << "gap " << c.gap_m;
    EXPECT_EQ(TrackPoints[apexes[0]].curve_class, c.first_class);
    EXPECT_EQ(TrackPoints[TrackPointCount - 1].apex, apexes[0]);
    EXPECT_EQ(TrackPoints[TrackPointCount - 1].curve_class, c.first_class);
    EXPECT_EQ(TrackPoints[apexes[0] + 1].apex, apexes[1]);
    EXPECT_EQ(TrackPoints[apexes[0] + 1].curve_class, -2);
    EXPECT_EQ(TrackPoints[apexes[1]].curve_class, -2);
  }
}

TEST(Track, IndexAtDistance) {
  TrackFile t;
  // Points at 0, 100, ..., 900.
  ASSERT_TRUE(t.load(track_from_pieces({{900.0f, 0.0f}}, 100.0f), false));
  ASSERT_EQ(TrackPointCount, 10);
  struct Case {
    float distance;
    int32_t hint, expected;
  };
  const Case cases[] = {
      {-5.0f, 1, 0},   {50.0f, 1, 0},    {100.0f, 1, 1},  {100.0f, 9, 1},  {150.0f, 1, 1},
      {450.0f, 1, 4},  {450.0f, 8, 4},   {700.0f, 7, 7},  {900.0f, 1, 9},  {5000.0f, 3, 9},
      {5000.0f, 9, 9}, {450.0f, -7, 4},  {450.0f, 99, 4}, {0.0f, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(track_index_at(c.distance, c.hint), c.expected) << c.distance << " from " << c.hint;
  }
}

TEST(Track, MissingOrEmptyFileGivesTheDefaultTrack) {
  std::string empty = Bytes().i32(0).i32(1).zeros(8).s;
  std::string negative = Bytes().i32(-4).i32(0).zeros(8).s;
  for (int variant = 0; variant < 3; variant++) {
    TrackFile t;
    bool ok = variant == 0 ? load_track_file(t.dir.file("missing.trk").c_str(), StartPos, StartOrient)
                           : t.load(variant == 1 ? empty : negative);
    ASSERT_TRUE(ok);
    compute_track_curves();
    EXPECT_EQ(TrackPointCount, 1);
    EXPECT_FALSE(TrackClosed);
    EXPECT_EQ(TrackLength, 32.0f);
    EXPECT_EQ(LineLength, 32.0f);
    for (int e = 0; e < 2; e++) {
      const TrackPoint& p = TrackPoints[e];
      for (int k = 0; k < 3; k++) EXPECT_EQ(p.pos[k], StartPos[k]);
      for (int k = 0; k < 9; k++) EXPECT_EQ(p.frame[k], StartOrient[k]);
      EXPECT_EQ(p.dist, 0.0f);
      EXPECT_EQ(p.radius, 0.0f);
      EXPECT_EQ(p.curve_radius, 0.0f);
      EXPECT_EQ(p.apex, 0);
      EXPECT_EQ(p.curve_class, 0);
    }
  }
}

TEST(Track, EndPointsTakeTheRadiusOfTheirNeighbour) {
  TrackFile t;
  std::vector<FixturePoint> pts(4);
  for (int i = 0; i < 4; i++) {
    pts[size_t(i)].pos[2] = 100.0f * i;
    pts[size_t(i)].dist = 100.0f * i;
    pts[size_t(i)].radius = 10.0f + i;
  }
  ASSERT_TRUE(t.load(track_file_bytes(pts, false)));
  EXPECT_EQ(TrackPoints[0].radius, 11.0f);
  EXPECT_EQ(TrackPoints[1].radius, 11.0f);
  EXPECT_EQ(TrackPoints[2].radius, 12.0f);
  EXPECT_EQ(TrackPoints[3].radius, 12.0f);
  EXPECT_EQ(TrackPoints[4].radius, 10.0f);  // the copy of point 0 as read
  EXPECT_EQ(TrackPoints[4].pos[2], 0.0f);

  // One point: point 0 takes the radius of its own copy.
  TrackFile one;
  ASSERT_TRUE(one.load(track_file_bytes({pts[2]}, false)));
  EXPECT_EQ(TrackPointCount, 1);
  EXPECT_EQ(TrackPoints[0].radius, 12.0f);
  EXPECT_EQ(TrackLength, 200.0f);
  compute_track_curves();
  EXPECT_EQ(TrackPoints[0].curve_radius, 0.0f);
  EXPECT_EQ(TrackPoints[0].curve_class, 0);
}

// The file radius is averaged with its neighbours, each weighted by 32 over
// the distance between driving-line points (at least 1), itself by 8; a zero
// radius counts as 100000, the point's own sign is kept, and results beyond
// 10000 become straight. Open track: the ends are their own neighbours.
TEST(Track, FileRadiusIsSmoothedAlongTheDrivingLine) {
  TrackFile t;
  const float z[5] = {0, 100, 300, 400, 500};
  const float radius[5] = {7, 50, -100, 0, 9};  // the ends become 50 and 0 at load
  std::vector<FixturePoint> pts(5);
  for (int i = 0; i < 5; i++) {
    pts[size_t(i)].pos[2] = z[i];
    pts[size_t(i)].dist = z[i];
    pts[size_t(i)].radius = radius[i];
  }
  pts[2].line_offset = 30;  // driving line 30 units to the right at point 2
  ASSERT_TRUE(t.load(pts, false));
  EXPECT_FLOAT_EQ(TrackPoints[0].radius, 50.0f);
  EXPECT_NEAR(TrackPoints[1].radius, 50.933154f, 1e-3f);
  EXPECT_NEAR(TrackPoints[2].radius, -3716.4017f, 2e-2f);
  EXPECT_EQ(TrackPoints[3].radius, 0.0f);  // 96450 before the cut
  EXPECT_EQ(TrackPoints[4].radius, 0.0f);
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(TrackPoints[i].curve_radius, 0.0f) << i;  // collinear points
}

TEST(Track, ShortFileFailsAndLeavesNoTrack) {
  std::string good = track_file_bytes(track_from_pieces({{900.0f, 0.0f}}, 100.0f), false);
  for (size_t size : {size_t(0), size_t(10), size_t(16), good.size() - 1}) {
    TrackFile t;
    EXPECT_FALSE(t.load(good.substr(0, size))) << size;
    EXPECT_EQ(TrackPointCount, 0);
    EXPECT_EQ(TrackPoints, nullptr);
  }
  TrackFile huge;
  EXPECT_FALSE(huge.load(Bytes().i32(0x7fffffff).i32(0).zeros(8).s));
  EXPECT_EQ(TrackPoints, nullptr);
}

}  // namespace
