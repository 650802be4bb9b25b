// The loaded track: the centre line of the road as a table of points with the
// driving line, road frames and the curve data derived at load (radii in
// metres, curve apexes, curve warning classes). Distances are world units
// (0.1 m) unless a field says metres.
#pragma once
#include <cstdint>

struct TrackPoint {
  float pos[3];       // centre-line position
  float dist;         // distance along the centre line from point 0, growing along the track
  float radius;       // signed curve radius from the track file, 0 = straight; smoothed at load
  float frame[9];     // road orientation: columns lateral (right), up, forward
  float line_offset;  // lateral offset of the driving line from the centre line
  float line_dist;    // distance along the driving line
  // Index of the apex point of the curve ahead. 32 bits, so tracks of more
  // than 32767 points keep valid indices.
  int32_t apex;
  int16_t curve_class;  // curve warning class -5 ... 5; the sign follows the curve direction
  float curve_radius;   // signed radius in metres from the geometry, smoothed; 0 = straight
};

// TrackPointCount + 1 entries; the last one is a copy of point 0. Null when
// no track is loaded.
extern TrackPoint* TrackPoints;
extern int32_t TrackPointCount;
extern bool TrackClosed;   // the track is a closed loop
extern float TrackLength;  // dist of the last point
extern float LineLength;   // line_dist of the last point

// Size of one point record in the track file: pos ... line_dist.
const int TrackFileRecordSize = 64;

// Reads a track file ("Scenarios\S\Tracks\S_NN.trk"). A missing file, or one
// with no points, gives the one-point default track at the start position and
// orientation, 32 units long. False when the file is damaged (short) or
// memory runs out; the track is then empty.
bool load_track_file(const char* path, const float start_pos[3], const float start_orient[9]);

// The one-point default track: point 0 (and its copy) at pos with frame
// orient, every other field 0; open; TrackLength = LineLength = 32.
bool set_default_track(const float pos[3], const float orient[9]);

// Index of the track point at or before distance along dist, searched from
// hint: 0 before point 1, TrackPointCount - 1 beyond the last point.
int32_t track_index_at(float distance, int32_t hint);

// Frees the track; the count becomes 0.
void release_track();
