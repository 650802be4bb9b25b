#include "track/track.h"
#include "track/track_curves.h"
#include "track/track_lookup.h"
#include "support/scenario_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float StartPos[3] = {0, 0, 0};
const float StartOrient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct LoadedTrack {
  TempDir dir;
  explicit LoadedTrack(const std::vector<FixturePoint>& pts, bool closed) {
    load_track_file(dir.write("t.trk", track_file_bytes(pts, closed)).c_str(), StartPos, StartOrient);
    compute_track_curves();
  }
  ~LoadedTrack() { release_track(); }
};

TrackCursor locate(int32_t start, float x, float y, float z) {
  TrackCursor c{};
  c.index = start;
  locate_on_track(&c, x, y, z);
  return c;
}

// Points along +z at 0, 100, ..., 900; lateral axis +x. The driving line
// lies 10 units per point index to the right.
std::vector<FixturePoint> straight() {
  std::vector<FixturePoint> pts = track_from_pieces({{900.0f, 0.0f}}, 100.0f);
  for (size_t i = 0; i < pts.size(); i++) {
    pts[i].line_offset = 10.0f * float(i);
    pts[i].line_dist = 2.0f * pts[i].dist;
  }
  return pts;
}

struct OpenCase {
  const char* what;
  int32_t start;
  float x, z;
  int32_t index;
  float seg_frac, track_dist, lateral;
};

TEST(TrackLookup, OpenStraightTrack) {
  LoadedTrack t(straight(), false);
  const OpenCase cases[] = {
      {"between points", 0, 30, 250, 2, 0.5f, 250, 30},
      {"searched backwards", 8, -20, 250, 2, 0.5f, 250, -20},
      {"on the plane of a point counts as ahead of it", 0, 0, 300, 3, 0.0f, 300, 0},
      {"behind point 0", 4, 5, -50, 0, -0.5f, -50, 5},
      {"beyond the last point: the distance runs on", 2, 7, 950, 9, 0.0f, 950, 7},
  };
  for (const OpenCase& c : cases) {
    TrackCursor cur = locate(c.start, c.x, 3, c.z);
    EXPECT_EQ(cur.index, c.index) << c.what;
    EXPECT_NEAR(cur.seg_frac, c.seg_frac, 1e-5) << c.what;
    EXPECT_NEAR(cur.track_dist, c.track_dist, 1e-3) << c.what;
    EXPECT_NEAR(cur.lateral, c.lateral, 1e-3) << c.what;
  }
  TrackCursor mid = locate(0, 30, 0, 250);
  EXPECT_NEAR(mid.centre[2], 250.0f, 1e-3);
  EXPECT_NEAR(mid.line_offset, 25.0f, 1e-4);
  EXPECT_NEAR(mid.line_dist, 500.0f, 1e-3);
  EXPECT_NEAR(mid.road_frame[8], 1.0f, 1e-6);  // forward +z
  // The driving line drifts right by 10 units per 100: its forward axis leans +x.
  EXPECT_NEAR(mid.line_frame[2], 10.0f / std::sqrt(10100.0f), 1e-4);
  EXPECT_NEAR(mid.line_frame[8], 100.0f / std::sqrt(10100.0f), 1e-4);
}

TEST(TrackLookup, ClosedCircle) {
  const float R = 1000.0f, circumference = 2.0f * 3.14159265f * R;
  std::vector<FixturePoint> pts = track_from_pieces({{circumference, R}}, 100.0f, false);
  LoadedTrack t(pts, true);
  int32_t n = TrackPointCount;
  ASSERT_GT(n, 40);

  // Halfway along the last segment, from the last point back to point 0.
  const FixturePoint &last = pts.back(), &first = pts.front();
  float mx = (last.pos[0] + first.pos[0]) / 2, mz = (last.pos[2] + first.pos[2]) / 2;
  TrackCursor c = locate(n - 3, mx, 0, mz);
  EXPECT_EQ(c.index, n - 1);
  EXPECT_NEAR(c.seg_frac, 0.5f, 0.01f);
  const float closing = std::hypot(first.pos[0] - last.pos[0], first.pos[2] - last.pos[2]);
  EXPECT_NEAR(c.track_dist, last.dist + 0.5f * closing, 0.5f) << "halfway along the closing segment";

  // From the opposite side of the loop, in both directions of the walk.
  for (int32_t start : {n / 2, n / 2 + 3, n - 1, 0}) {
    TrackCursor d = locate(start, pts[5].pos[0] * 0.999f + pts[6].pos[0] * 0.001f, 0,
                           pts[5].pos[2] * 0.999f + pts[6].pos[2] * 0.001f);
    EXPECT_EQ(d.index, 5) << "from " << start;
  }
  // A start index from elsewhere is wrapped into the loop.
  EXPECT_EQ(locate(n + 5, pts[5].pos[0], 0, pts[5].pos[2]).index, 5);
}

// The lap of a closed track includes its closing segment: the distance runs
// on along that segment (it used to stand still there at the last point's
// distance for the whole segment), so the drive log's distance and a gap
// taken with it are continuous across the lap line. Open tracks keep
// TrackLength, and on them nothing wraps.
TEST(TrackLookup, DistanceRunsOnAlongTheClosingSegment) {
  const float R = 1000.0f, circumference = 2.0f * 3.14159265f * R;
  std::vector<FixturePoint> pts = track_from_pieces({{circumference, R}}, 100.0f, false);
  const FixturePoint &last = pts.back(), &first = pts.front();
  const float closing = std::hypot(first.pos[0] - last.pos[0], first.pos[2] - last.pos[2]);
  {
    LoadedTrack t(pts, true);
    const int32_t n = TrackPointCount;
    ASSERT_GT(closing, 50.0f);
    EXPECT_NEAR(lap_length(), TrackLength + closing, 1e-2);
    EXPECT_EQ(TrackLength, last.dist) << "track_length stays the last point's distance";
    // Along the closing segment and on both sides of it: the distance grows
    // with the position and wraps by lap_length at point 0.
    float previous = -1.0f;
    for (float f : {-0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      const FixturePoint& a = f < 0.0f ? pts[size_t(n - 2)] : last;
      const FixturePoint& b = f < 0.0f ? last : first;
      const float g = f < 0.0f ? 1.0f + f : f;
      TrackCursor c = locate(n - 3, a.pos[0] + g * (b.pos[0] - a.pos[0]), 0, a.pos[2] + g * (b.pos[2] - a.pos[2]));
      float lap = c.track_dist;
      if (lap < lap_length() * 0.5f) lap += lap_length();  // past the line: the next lap
      SCOPED_TRACE(f);
      EXPECT_GT(lap, previous);
      if (f >= 0.0f && f < 1.0f) {
        EXPECT_NEAR(lap, last.dist + f * closing, 0.5f);
      }
      previous = lap;
    }
    TrackCursor past = locate(n - 1, first.pos[0] + 0.1f * (pts[1].pos[0] - first.pos[0]), 0,
                              first.pos[2] + 0.1f * (pts[1].pos[2] - first.pos[2]));
    EXPECT_NEAR(past.track_dist, 10.0f, 0.5f) << "after the line the lap starts again at 0";
    EXPECT_FALSE(past_end_of_road(past)) << "a loop has no end";

    // Distances along the lap take the shorter way round.
    const float L = lap_length();
    EXPECT_NEAR(distance_along_lap(L - 100.0f, 50.0f), 150.0f, 1e-2) << "ahead across the lap line";
    EXPECT_NEAR(distance_along_lap(50.0f, L - 100.0f), -150.0f, 1e-2) << "behind across the lap line";
    EXPECT_NEAR(distance_along_lap(100.0f, 300.0f), 200.0f, 1e-3);
  }
  {
    LoadedTrack t(straight(), false);
    EXPECT_EQ(lap_length(), TrackLength);
    TrackCursor c = locate(2, 7, 0, 950);
    EXPECT_NEAR(c.track_dist, TrackLength + 50.0f, 1e-3);
    EXPECT_TRUE(past_end_of_road(c)) << "beyond the last point of an open road";
    EXPECT_FALSE(past_end_of_road(locate(2, 7, 0, 899))) << "just before it";
    EXPECT_TRUE(past_end_of_road(locate(2, 7, 0, 900))) << "on its plane";
    EXPECT_EQ(distance_along_lap(800.0f, 50.0f), -750.0f) << "an open road does not wrap";
  }
}

TEST(TrackLookup, OnePointTrackReportsPointZero) {
  TempDir dir;
  load_track_file(dir.file("none.trk").c_str(), StartPos, StartOrient);
  for (float z : {-100.0f, 0.0f, 100.0f}) {
    TrackCursor c = locate(0, 5, 0, z);
    EXPECT_EQ(c.index, 0);
    EXPECT_EQ(c.track_dist, 0.0f);
    EXPECT_EQ(c.lateral, 5.0f);
    for (int k = 0; k < 9; k++) {
      EXPECT_EQ(c.road_frame[k], StartOrient[k]);
      EXPECT_EQ(c.line_frame[k], StartOrient[k]);
    }
  }
  release_track();
  // Without a track the cursor stays as it was.
  TrackCursor c = locate(7, 1, 2, 3);
  EXPECT_EQ(c.index, 7);
  EXPECT_EQ(c.track_dist, 0.0f);
}

}  // namespace
