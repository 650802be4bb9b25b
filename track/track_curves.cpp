// Curve data derived from the track geometry at load: the radius of the circle
// through every point and its neighbours two points away (metres, signed:
// positive when the curve centre lies on the lateral-axis side, 0 straight),
// the smoothing of both radii, the apex of every curve and the curve warning
// class that the points before an apex carry.
#include "track/track_curves.h"

#include "common/vecmath.h"
#include "track/track.h"

#include <cmath>
#include <vector>

// Radii beyond 10000 (metres for curve_radius) count as straight.
static const float StraightLimit = 10000.0f;
// Stand-in for a straight point (radius 0) while averaging radii.
static const float StraightRadius = 100000.0f;
// Apex search: a curve is at most this tight to count (metres); looser or
// straight points count as this value.
static const float ApexOpenRadius = 6000.0f;
static const float ApexMaxRadius = 200.0f;
// Opposite curves whose apexes are closer than this (metres) form an S-bend.
static const float SBendLength = 52.0f;

// Neighbour k points before (k < 0) or after point i: wrapped on a closed
// track, clamped to the ends of an open one.
static int32_t neighbour(int32_t i, int32_t k, int32_t n, bool closed) {
  int32_t m = i + k;
  if (closed) {
    m %= n;
    return m < 0 ? m + n : m;
  }
  return m < 0 ? 0 : (m > n - 1 ? n - 1 : m);
}

static void sub3(const float a[3], const float b[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = a[k] - b[k];
}

// Radius in metres of the circle through A, B, C, with A and C first moved
// into B's plane normal to the chord's up axis and to the same distance from
// B. Points that define no circle (a neighbour coinciding with B, as at the
// clamped ends of an open track, or a vertical chord) give 0, straight.
static float geometric_radius(const float A[3], const float B[3], const float C[3]) {
  float chord[3];
  sub3(C, A, chord);
  if (chord[0] == 0.0f && chord[2] == 0.0f) return 0.0f;
  float M[9];
  orientation_from_direction(chord, M);
  const float U[3] = {M[1], M[4], M[7]};
  const float X[3] = {M[0], M[3], M[6]};

  float ab[3], cb[3];
  sub3(A, B, ab);
  sub3(C, B, cb);
  float da = vec3_dot(ab, U), dc = vec3_dot(cb, U);
  for (int k = 0; k < 3; k++) {
    ab[k] -= da * U[k];  // A' - B
    cb[k] -= dc * U[k];  // C' - B
  }
  float a = vec3_length(ab), c = vec3_length(cb);
  if (!(a > 0.0f) || !(c > 0.0f)) return 0.0f;
  float h = (a + c) / 2.0f;
  float A2[3], C2[3], P[3], AC[3];
  for (int k = 0; k < 3; k++) {
    A2[k] = B[k] + ab[k] * h / a;
    C2[k] = B[k] + cb[k] * h / c;
    P[k] = (A2[k] + C2[k]) / 2.0f - B[k];
    AC[k] = C2[k] - A2[k];
  }
  float s = vec3_length(P) / 2.0f;
  if (!(s > 0.001f)) return 0.0f;
  float q = vec3_length(AC) / 4.0f;
  float R = s + q * q / s;
  if (R < 0.00001f) R = 0.0f;
  if (vec3_dot(P, X) < 0.0f) R = -R;
  return R * 0.1f;
}

static float abs_or_straight(float r) { return r == 0.0f ? StraightRadius : std::fabs(r); }
static float with_sign_of(float magnitude, float r) { return r < 0.0f ? -magnitude : magnitude; }
static float cut_straight(float r) { return (r > StraightLimit || r < -StraightLimit) ? 0.0f : r; }

static void driving_line_point(const TrackPoint& p, float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = p.pos[k] + p.line_offset * p.frame[3 * k];
}

static float distance_at_least_1(const float a[3], const float b[3]) {
  float d[3];
  sub3(a, b, d);
  float l = vec3_length(d);
  return l > 1.0f ? l : 1.0f;
}

// The file radius, averaged with the neighbours weighted by the inverse
// distance between their driving-line points.
static void smooth_file_radius(int32_t n, bool closed) {
  std::vector<float> smoothed(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    int32_t p = neighbour(i, -1, n, closed), x = neighbour(i, 1, n, closed);
    float qi[3], qp[3], qx[3];
    driving_line_point(TrackPoints[i], qi);
    driving_line_point(TrackPoints[p], qp);
    driving_line_point(TrackPoints[x], qx);
    float wp = 32.0f / distance_at_least_1(qi, qp), wx = 32.0f / distance_at_least_1(qi, qx);
    float r = (wp * abs_or_straight(TrackPoints[p].radius) + wx * abs_or_straight(TrackPoints[x].radius) +
               8.0f * abs_or_straight(TrackPoints[i].radius)) /
              (wp + wx + 8.0f);
    smoothed[size_t(i)] = cut_straight(with_sign_of(r, TrackPoints[i].radius));
  }
  for (int32_t i = 0; i < n; i++) TrackPoints[i].radius = smoothed[size_t(i)];
}

static void smooth_curve_radius(int32_t n, bool closed) {
  std::vector<float> smoothed(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    const TrackPoint& p = TrackPoints[neighbour(i, -1, n, closed)];
    const TrackPoint& x = TrackPoints[neighbour(i, 1, n, closed)];
    float r = (abs_or_straight(p.curve_radius) + abs_or_straight(TrackPoints[i].curve_radius) +
               abs_or_straight(x.curve_radius)) *
              0.33333334f;
    smoothed[size_t(i)] = cut_straight(with_sign_of(r, TrackPoints[i].curve_radius));
  }
  for (int32_t i = 0; i < n; i++) TrackPoints[i].curve_radius = smoothed[size_t(i)];
}

// Marks the tightest point of every curve with apex -1: a running minimum of
// the radius; once the radius has more than doubled from it, the curve is over.
static void mark_apexes(int32_t n) {
  float m = ApexOpenRadius;
  int32_t candidate = -1;
  for (int32_t i = 0; i < n; i++) {
    float c = std::fabs(TrackPoints[i].curve_radius);
    if (c == 0.0f || c > ApexMaxRadius) c = ApexOpenRadius;
    if (c < m) {
      m = c;
      candidate = i;
    } else {
      if (candidate >= 0 && c / m > 2.0f) {
        TrackPoints[candidate].apex = -1;
        m = c;
        candidate = -1;
      }
      if (c == ApexOpenRadius) m = ApexOpenRadius;
    }
  }
}

// Every point names the apex of the curve ahead: each apex claims the points
// behind it back to the previous apex, wrapping past point 0 on any track.
static void assign_apex_owners(int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    if (TrackPoints[i].apex != -1) continue;
    TrackPoints[i].apex = i;
    for (int32_t step = 1; step < n; step++) {
      TrackPoint& p = TrackPoints[neighbour(i, -step, n, true)];
      if (p.apex != 0) break;
      p.apex = i;
    }
  }
}

// Class by the radius of the curve ahead: |3| below 36 m, |2| to 144 m, |1|
// beyond; |5| when an opposite curve follows within 52 m (an S-bend).
static void assign_curve_classes(int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    TrackPoint& p = TrackPoints[i];
    p.curve_class = 0;
    int32_t a = p.apex;
    float c = TrackPoints[a].curve_radius;
    if (c == 0.0f || !(c > -ApexMaxRadius && c < ApexMaxRadius)) continue;
    int32_t b = TrackPoints[neighbour(a, 1, n, true)].apex;
    float cb = TrackPoints[b].curve_radius;
    float gap = (TrackPoints[b].dist - TrackPoints[a].dist) * 0.1f;
    if (c * cb < 0.0f && gap > 0.0f && gap < SBendLength) {
      p.curve_class = int16_t(c > 0.0f ? 5 : -5);
      continue;
    }
    int k = int(std::floor(std::sqrt(std::fabs(c)) / 6.0f));
    if (k > 2) k = 2;
    p.curve_class = int16_t(c > 0.0f ? 3 - k : -(3 - k));
  }
}

void compute_track_curves() {
  int32_t n = TrackPointCount;
  if (!TrackPoints || n <= 0) return;
  for (int32_t i = 0; i < n; i++) {
    TrackPoints[i].curve_radius =
        geometric_radius(TrackPoints[neighbour(i, -2, n, TrackClosed)].pos, TrackPoints[i].pos,
                         TrackPoints[neighbour(i, 2, n, TrackClosed)].pos);
  }
  smooth_file_radius(n, TrackClosed);
  smooth_curve_radius(n, TrackClosed);
  smooth_curve_radius(n, TrackClosed);
  mark_apexes(n);
  assign_apex_owners(n);
  assign_curve_classes(n);
}
