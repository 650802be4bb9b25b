// Where a world position lies on the loaded track: the segment it is on, the
// distance along the track, the lateral offset from the centre line and the
// road and driving-line frames there.
#pragma once
#include <cstdint>

struct TrackCursor {
  // Segment start point. Input: where the search starts (the previous
  // result); output: the point found.
  int32_t index;
  // Distance along the centre line, world units. On a closed track it runs
  // on along the closing segment (last point back to point 0) up to
  // lap_length(), then wraps to 0: it is continuous across the lap line. On
  // an open road it is negative before point 0 and beyond TrackLength past
  // the last point.
  float track_dist;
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

// True when the cursor lies on or beyond the plane of the last point of an
// open track of two points or more: there the road has ended. Always false
// on a closed track.
bool past_end_of_road(const TrackCursor& cursor);

// Length of one lap, world units: on a closed track the centre line including
// the closing segment from the last point back to point 0; otherwise (and
// without a track) TrackLength.
float lap_length();
// Signed distance along the track from distance from to distance to (world
// units): to - from; on a closed track the shorter way round the lap (within
// -lap_length() / 2 ... lap_length() / 2), so that places on both sides of
// the lap line are as near as they are on the road.
float distance_along_lap(float from, float to);
