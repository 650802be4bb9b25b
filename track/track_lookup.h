// Where a world position lies on the loaded track: the segment it is on, the
// distance along the track, the lateral offset from the centre line and the
// road and driving-line frames there.
#pragma once
#include <cstdint>

struct TrackCursor {
  // Segment start point. Input: where the search starts (the previous
  // result); output: the point found.
  int32_t index;
  float track_dist;      // distance along the centre line, world units
  float seg_frac;        // 0 at point index, 1 at the next point; not clamped
  float lateral;         // signed distance from the centre line, positive to the right
  float centre[3];       // interpolated centre-line point
  float road_frame[9];   // interpolated road orientation (lateral, up, forward columns)
  float line_frame[9];   // orientation of the driving line (forward along the line)
  float line_dist;       // interpolated distance along the driving line
  float line_offset;     // interpolated lateral offset of the driving line
};

// Updates the cursor for the world position (x, y, z), walking from the
// cursor's index a few points forward or back. Without a loaded track the
// cursor is left unchanged.
void locate_on_track(TrackCursor* cursor, float x, float y, float z);

// Length of one lap, world units: on a closed track the centre line including
// the closing segment from the last point back to point 0; otherwise (and
// without a track) track_length.
float lap_length();
// The cursor's distance along the lap, world units: its track_dist, except on
// the closing segment of a closed track, where track_dist stands at the last
// point's distance and this runs on toward lap_length(). Gaps measured with it
// are continuous across the lap line.
float lap_distance(const TrackCursor& cursor);
