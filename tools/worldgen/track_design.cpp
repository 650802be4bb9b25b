// Laying out the centre line: piece geometry, loop closure, track points,
// signs with their lanes, and sections.
#include "tools/worldgen/track_design.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/det_math.h"
#include "tools/worldgen/noise.h"

namespace worldgen {

// A number for a message with the given count of decimals.
static std::string fixed_text(double v, int decimals) {
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Position and heading a distance t into a piece.
static CurvePoint piece_at(const CurvePiece& p, double t) {
  double dk = p.length > 0 ? (p.k1 - p.k0) / p.length : 0;
  CurvePoint c;
  c.heading = p.h0 + p.k0 * t + 0.5 * dk * t * t;
  c.curvature = p.k0 + dk * t;
  if (dk == 0 && p.k0 == 0) {
    c.x = p.x0 + t * det_sin(p.h0);
    c.z = p.z0 + t * det_cos(p.h0);
  } else if (dk == 0) {
    c.x = p.x0 + (det_cos(p.h0) - det_cos(c.heading)) / p.k0;
    c.z = p.z0 + (det_sin(c.heading) - det_sin(p.h0)) / p.k0;
  } else {
    // Clothoid: Simpson's rule on steps of at most 0.25 m.
    int n = std::max(2, 2 * int(std::ceil(t / 0.5)));
    double h = t / n, sx = 0, sz = 0;
    for (int i = 0; i <= n; i++) {
      double u = i * h, a = p.h0 + p.k0 * u + 0.5 * dk * u * u;
      double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      sx += w * det_sin(a);
      sz += w * det_cos(a);
    }
    c.x = p.x0 + sx * h / 3;
    c.z = p.z0 + sz * h / 3;
  }
  return c;
}

CurvePoint design_at(const TrackDesign& d, double s) {
  if (d.pieces.empty()) return {0, 0, 0, 0};
  if (d.closed) {
    s = std::fmod(s, d.length);
    if (s < 0) s += d.length;
  } else {
    s = std::clamp(s, 0.0, d.length);
  }
  auto it = std::upper_bound(d.pieces.begin(), d.pieces.end(), s,
                             [](double v, const CurvePiece& p) { return v < p.s0; });
  const CurvePiece& p = it == d.pieces.begin() ? d.pieces.front() : *(it - 1);
  return piece_at(p, s - p.s0);
}

double distance_from_transition(const TrackDesign& d, double s) {
  double best = 1e18;
  for (const CurvePiece& p : d.pieces) {
    if (p.k0 != p.k1 && s >= p.s0 && s <= p.s0 + p.length) return 0;
    for (double e : {p.s0, p.s0 + p.length}) {
      double g = std::fabs(s - e);
      if (d.closed) g = std::min(g, d.length - g);
      best = std::min(best, g);
    }
  }
  return best;
}

// Lays the pieces of the segments end to end from the origin heading +z.
static void lay_pieces(const TrackDescription& desc, const std::vector<double>& straight_len, TrackDesign* d) {
  d->pieces.clear();
  d->segment_s.clear();
  double s = 0, x = 0, z = 0, h = 0;
  auto add = [&](double len, double k0, double k1, int seg) {
    if (len <= 0) return;
    CurvePiece p{s, len, x, z, h, k0, k1, seg};
    d->pieces.push_back(p);
    CurvePoint e = piece_at(p, len);
    s += len;
    x = e.x;
    z = e.z;
    h = e.heading;
  };
  for (size_t i = 0; i < desc.segments.size(); i++) {
    const SegmentSpec& g = desc.segments[i];
    d->segment_s.push_back(s);
    if (!g.arc) {
      add(straight_len[i], 0, 0, int(i));
      continue;
    }
    double k = g.turn / g.radius, phi = g.angle * M_PI / 180;
    double arc_len = g.radius * (phi - g.clothoid / g.radius);
    add(g.clothoid, 0, k, int(i));
    add(arc_len, k, k, int(i));
    add(g.clothoid, k, 0, int(i));
  }
  d->length = s;
}

static void end_of(const TrackDesign& d, double* x, double* z, double* h) {
  const CurvePiece& p = d.pieces.back();
  CurvePoint e = piece_at(p, p.length);
  *x = e.x;
  *z = e.z;
  *h = e.heading;
}

// Lanes for the automatic signs in driving order from the start: blocks of
// the five lanes in shuffled order, no lane twice in a row (the first
// differs from the centre lane the cars start in).
static std::vector<int> balanced_lanes(size_t n, uint32_t seed, bool closed) {
  Rng rng(uint64_t(seed) * 0x9E37ull + 0x51A7ull);
  std::vector<int> lanes;
  int prev = 3;
  while (lanes.size() < n) {
    int perm[5] = {1, 2, 3, 4, 5};
    for (int tries = 0; tries < 64; tries++) {
      for (int i = 4; i > 0; i--) std::swap(perm[i], perm[rng.below(i + 1)]);
      if (perm[0] != prev) break;
    }
    for (int l : perm) lanes.push_back(l);
    prev = perm[4];
  }
  lanes.resize(n);
  // On a loop the last sign is followed by the first.
  if (closed && n >= 4 && lanes[n - 1] == lanes[0] && lanes[n - 3] != lanes[n - 1] && lanes[n - 2] != lanes[0])
    std::swap(lanes[n - 1], lanes[n - 2]);
  return lanes;
}

bool design_track(const TrackDescription& desc, TrackDesign* out, std::string* error) {
  *out = TrackDesign();
  out->closed = desc.closed;
  size_t nseg = desc.segments.size();
  std::vector<double> lens(nseg, 0);
  std::vector<size_t> autos;
  for (size_t i = 0; i < nseg; i++) {
    if (desc.segments[i].auto_length) autos.push_back(i);
    else lens[i] = desc.segments[i].length;
  }
  lay_pieces(desc, lens, out);
  if (out->pieces.empty()) {
    *error = "the track has no length";
    return false;
  }
  double ex, ez, eh;
  end_of(*out, &ex, &ez, &eh);
  if (desc.closed) {
    // A loop turns by a whole turn and ends where it started.
    double turns = eh / (2 * M_PI);
    if (std::fabs(std::fabs(turns) - 1) > 0.01 / 360) {
      *error = "a closed track must turn by 360 degrees in total; these curves turn by " +
               fixed_text(eh * 180 / M_PI, 2) + " degrees (right minus left)";
      return false;
    }
    if (!autos.empty()) {
      // Lengths of the automatic straights close the gap (ex, ez): a linear
      // system in their directions.
      std::vector<double> dx, dz;
      for (size_t a : autos) {
        // A straight keeps the heading the arcs before it have turned to.
        double h = 0;
        for (size_t j = 0; j < a; j++)
          if (desc.segments[j].arc) h += desc.segments[j].turn * desc.segments[j].angle * M_PI / 180;
        dx.push_back(det_sin(h));
        dz.push_back(det_cos(h));
      }
      int line = desc.segments[autos[0]].line;
      if (autos.size() == 1) {
        double l = -(ex * dx[0] + ez * dz[0]);
        double miss = std::fabs(ex * dz[0] - ez * dx[0]);
        if (miss > 0.05) {
          *error = "line " + std::to_string(line) + ": one automatic straight cannot close this loop (it misses by " +
                   fixed_text(miss, 2) + " m); make a second straight auto";
          return false;
        }
        lens[autos[0]] = l;
      } else {
        double det = dx[0] * dz[1] - dz[0] * dx[1];
        if (std::fabs(det) < 0.05) {
          *error = "line " + std::to_string(line) + ": the two automatic straights are (nearly) parallel";
          return false;
        }
        lens[autos[0]] = (-ex * dz[1] + ez * dx[1]) / det;
        lens[autos[1]] = (-dx[0] * ez + dz[0] * ex) / det;
      }
      for (size_t a : autos) {
        if (lens[a] < 1) {
          *error = "line " + std::to_string(desc.segments[a].line) + ": the automatic straight would be " +
                   fixed_text(lens[a], 1) + " m long; change the other segments";
          return false;
        }
      }
      lay_pieces(desc, lens, out);
      end_of(*out, &ex, &ez, &eh);
    }
    double gap = det_hypot(ex, ez);
    if (gap > 0.05) {
      *error = "the loop does not close: its end lies " + fixed_text(gap, 2) +
               " m from its start; make one or two straights auto";
      return false;
    }
  }
  if (out->length < 300) {
    *error = "the track is shorter than 300 m";
    return false;
  }
  // Centre the track's bounding box on the origin.
  double x0 = 1e18, x1 = -1e18, z0 = 1e18, z1 = -1e18;
  for (double s = 0; s <= out->length; s += 1) {
    CurvePoint c = design_at(*out, s);
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    z0 = std::min(z0, c.z);
    z1 = std::max(z1, c.z);
  }
  double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  for (CurvePiece& p : out->pieces) {
    p.x0 -= cx;
    p.z0 -= cz;
  }
  // Track points at equal spacing; a loop's last point is followed by point 0.
  int n = std::max(3, int(std::lround(out->length / desc.point_spacing)));
  for (int i = 0; i < n + (desc.closed ? 0 : 1); i++) out->point_s.push_back(out->length * i / n);
  // The session starts the cars 150 m before the lap line of a loop, at the
  // beginning of an open road.
  out->start_s = desc.closed ? out->length - 150 : 0;

  // Sections.
  for (size_t i = 0; i < nseg; i++)
    if (desc.segments[i].section) out->sections.push_back(out->segment_s[i]);
  std::sort(out->sections.begin(), out->sections.end());

  // Sign stretches: runs of consecutive straights with signs (a loop's run
  // may continue across its start). Signs stand half a spacing from either
  // end and a spacing apart; the sign without pylons 10 m into the run.
  std::vector<bool> has(nseg);
  for (size_t i = 0; i < nseg; i++) has[i] = !desc.segments[i].arc && desc.segments[i].sign_spacing > 0;
  std::vector<PlacedSign> lane_signs;
  for (size_t i = 0; i < nseg; i++) {
    size_t prev = i == 0 ? (desc.closed ? nseg - 1 : nseg) : i - 1;
    bool starts = has[i] && !(prev < nseg && has[prev] && !(prev == i));
    if (!starts) continue;
    double spacing = desc.segments[i].sign_spacing, begin = out->segment_s[i], run = 0;
    for (size_t k = i, steps = 0; steps < nseg && has[k]; steps++) {
      run += lens[k];
      k = k + 1 < nseg ? k + 1 : (desc.closed ? 0 : nseg);
      if (k >= nseg || k == i) break;
    }
    out->signs.push_back({std::fmod(begin + 10, out->length), 0});
    for (double at = spacing / 2; at <= run - spacing / 2 + 1e-6; at += spacing)
      lane_signs.push_back({std::fmod(begin + at, out->length), 0});
  }
  // Lanes in driving order from the start position.
  auto ahead = [&](double s) { return std::fmod(s - out->start_s + 2 * out->length, out->length); };
  std::sort(lane_signs.begin(), lane_signs.end(), [&](const PlacedSign& a, const PlacedSign& b) { return ahead(a.s) < ahead(b.s); });
  std::vector<int> lanes = balanced_lanes(lane_signs.size(), desc.seed, desc.closed);
  for (size_t i = 0; i < lane_signs.size(); i++) out->signs.push_back({lane_signs[i].s, lanes[i]});
  for (const SignSpec& g : desc.signs) {
    if (g.dist >= out->length + (desc.closed ? 0 : 1e-9)) {
      *error = "line " + std::to_string(g.line) + ": the sign stands beyond the end of the track (" +
               fixed_text(out->length, 1) + " m)";
      return false;
    }
    out->signs.push_back({g.dist, g.lane});
  }
  std::sort(out->signs.begin(), out->signs.end(), [](const PlacedSign& a, const PlacedSign& b) { return a.s < b.s; });
  return true;
}

}  // namespace worldgen
