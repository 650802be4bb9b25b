// The designed centre line of a track description: pieces of constant or
// linearly changing curvature (straights, circular arcs, clothoids), laid end
// to end on flat ground, the track points along it, and the signs and
// sections placed on it. Lengths are metres, headings radians measured from
// +z towards +x (clockwise seen from above), curvature 1/m, positive for a
// right turn (the curve's centre on the lateral side).
#pragma once
#include <string>
#include <vector>

#include "tools/worldgen/track_description.h"

namespace worldgen {

struct CurvePiece {
  double s0, length;   // start along the track and length
  double x0, z0, h0;   // start position and heading
  double k0, k1;       // curvature at start and end (linear in between)
  int segment;         // index into the description's segments
};

struct PlacedSign {
  double s;  // metres along the track
  int lane;  // 1 ... 5; 0: the sign without pylons
};

struct TrackDesign {
  std::vector<CurvePiece> pieces;
  double length = 0;           // whole loop (closed) or line (open)
  bool closed = true;
  std::vector<double> point_s; // track points, ascending from 0
  std::vector<PlacedSign> signs;    // ascending by s
  std::vector<double> sections;     // section starts, ascending
  std::vector<double> segment_s;    // start of every description segment
  double start_s = 0;               // where the session places the cars: length - 150 m on a loop, 0 on an open road
};

struct CurvePoint {
  double x, z;       // metres
  double heading;    // radians
  double curvature;  // 1/m
};

// Builds the centre line, solving automatic straights so that a closed loop
// closes. False with a message naming the offending line when the
// description cannot be built (loop does not close, negative solved lengths,
// a sign beyond the end).
bool design_track(const TrackDescription& desc, TrackDesign* out, std::string* error);
// Point of the centre line at distance s (wrapped on a closed track, clamped
// on an open one).
CurvePoint design_at(const TrackDesign& design, double s);
// Distance along the track from the first curvature change at or around s
// (0 inside a clothoid): how far s lies from any transition.
double distance_from_transition(const TrackDesign& design, double s);

}  // namespace worldgen
