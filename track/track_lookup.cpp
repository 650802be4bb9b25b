// Projection of a world position onto the loaded track.
#include "track/track_lookup.h"

#include "common/vecmath.h"
#include "track/track.h"

#include <cstring>

static float dot_offset(const float p[3], const float origin[3], const float axis[3]) {
  return (p[0] - origin[0]) * axis[0] + (p[1] - origin[1]) * axis[1] + (p[2] - origin[2]) * axis[2];
}

// m wrapped into 0 ... n - 1.
static int32_t wrap(int32_t m, int32_t n) {
  m %= n;
  return m < 0 ? m + n : m;
}

// Walks from start to the point whose plane (normal to its forward axis) the
// position lies ahead of while lying behind the next one. At most n steps.
static int32_t walk_to_segment(const float p[3], int32_t start, int32_t n) {
  int32_t i = start;
  float prev = 0.0f;
  for (int32_t step = 0; step < n; step++) {
    float forward[3];
    mat3_column(TrackPoints[i].frame, 2, forward);
    float t = dot_offset(p, TrackPoints[i].pos, forward);
    if (t < 0.0f) {
      i--;
      if (i < 0) {
        if (!TrackClosed) return 0;
        i += n;
      }
    } else {
      if (prev < 0.0f) return i;
      i++;
      if (i >= n) {
        if (!TrackClosed) return n - 1;
        i -= n;
      }
    }
    prev = t;
  }
  return i;
}

static void driving_line_point(int32_t m, float out[3]) {
  const TrackPoint& q = TrackPoints[m];
  for (int k = 0; k < 3; k++) out[k] = q.pos[k] + q.line_offset * q.frame[3 * k];
}

// Orientation along the driving line from point a to point b. Where the two
// line points give no horizontal direction (the same point on a one-point
// track) the road frame of fallback stands in.
static void line_orientation(int32_t a, int32_t b, int32_t fallback, float m[9]) {
  float la[3], lb[3], d[3];
  driving_line_point(a, la);
  driving_line_point(b, lb);
  for (int k = 0; k < 3; k++) d[k] = lb[k] - la[k];
  if (d[0] == 0.0f && d[2] == 0.0f) {
    std::memcpy(m, TrackPoints[fallback].frame, sizeof(float) * 9);
    return;
  }
  orientation_from_direction(d, m);
}

// Length of the closing segment of a closed track, world units; 0 otherwise.
static float closing_segment_length() {
  const int32_t n = TrackPointCount;
  if (!TrackPoints || !TrackClosed || n < 2) return 0.0f;
  float d[3];
  for (int k = 0; k < 3; k++) d[k] = TrackPoints[0].pos[k] - TrackPoints[n - 1].pos[k];
  return vec3_length(d);
}

void locate_on_track(TrackCursor* cursor, float x, float y, float z) {
  int32_t n = TrackPointCount;
  if (!TrackPoints || n <= 0) return;
  const float p[3] = {x, y, z};

  // A start index from elsewhere (another track, a fresh cursor) is brought
  // into the table first.
  int32_t start = cursor->index;
  if (start < 0 || start >= n) start = TrackClosed ? wrap(start, n) : (start < 0 ? 0 : n - 1);
  int32_t i = walk_to_segment(p, start, n);
  cursor->index = i;

  int32_t j = i + 1;
  bool wraps = false;
  if (j >= n) {
    if (TrackClosed) {
      j -= n;
      wraps = true;
    } else {
      j = n - 1;
    }
  }
  const TrackPoint& pi = TrackPoints[i];
  const TrackPoint& pj = TrackPoints[j];

  // Segment fraction from the projections of p onto the lateral lines of
  // both points.
  float xi[3], xj[3], A[3], B[3], E[3], pa[3];
  mat3_column(pi.frame, 0, xi);
  mat3_column(pj.frame, 0, xj);
  float ui = dot_offset(p, pi.pos, xi), uj = dot_offset(p, pj.pos, xj);
  for (int k = 0; k < 3; k++) {
    A[k] = pi.pos[k] + ui * xi[k];
    B[k] = pj.pos[k] + uj * xj[k];
    E[k] = B[k] - A[k];
    pa[k] = p[k] - A[k];
  }
  float e2 = vec3_dot(E, E);
  float f = vec3_length(E) > 0.01f ? vec3_dot(pa, E) / e2 : 0.0f;
  cursor->seg_frac = f;

  // The closing segment of a loop, from the last point back to point 0, runs
  // on from the last point's distance toward the lap length, so the distance
  // keeps growing up to the lap line and wraps to 0 there.
  if (wraps) {
    const float g = !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f;  // NaN -> 0
    cursor->track_dist = pi.dist + g * closing_segment_length();
  } else if (i == j && n >= 2) {
    // Beyond the last point of an open road: the distance runs on along the
    // road's last direction, as it runs back before point 0, instead of
    // standing still at the end.
    float forward[3];
    mat3_column(pi.frame, 2, forward);
    cursor->track_dist = pi.dist + dot_offset(p, pi.pos, forward);
  } else {
    cursor->track_dist = (1.0f - f) * pi.dist + f * pj.dist;
  }

  for (int k = 0; k < 3; k++) cursor->centre[k] = (1.0f - f) * pi.pos[k] + f * pj.pos[k];
  blend_orientations(pi.frame, pj.frame, f, cursor->road_frame);
  float lateral_axis[3];
  mat3_column(cursor->road_frame, 0, lateral_axis);
  cursor->lateral = dot_offset(p, cursor->centre, lateral_axis);

  // Driving line: its direction over the points around the segment, always
  // wrapped (also on open tracks).
  int32_t h = wrap(i - 1, n), g = wrap(i + 1, n), g2 = wrap(i + 2, n);
  float a[9], b[9];
  line_orientation(h, g, i, a);
  line_orientation(i, g2, g, b);
  blend_orientations(a, b, f, cursor->line_frame);

  const TrackPoint& pg = TrackPoints[g];
  cursor->line_dist = (1.0f - f) * pi.line_dist + f * pg.line_dist;
  cursor->line_offset = (1.0f - f) * pi.line_offset + f * pg.line_offset;
}

bool past_end_of_road(const TrackCursor& cursor) {
  return TrackPoints && !TrackClosed && TrackPointCount >= 2 && cursor.index >= TrackPointCount - 1;
}

float lap_length() { return TrackLength + closing_segment_length(); }

float distance_along_lap(float from, float to) {
  float t = to - from;
  if (!TrackClosed) return t;
  const float lap = lap_length();
  if (t > lap * 0.5f) t -= lap;
  if (t < -lap * 0.5f) t += lap;
  return t;
}
