// The track table: reading the track file, the one-point default track and
// the search for the point at a distance along the track.
#include "track/track.h"

#include "common/binary_reader.h"

#include <cstdlib>
#include <cstring>

TrackPoint* TrackPoints = nullptr;
int32_t TrackPointCount = 0;
bool TrackClosed = false;
float TrackLength = 0.0f;
float LineLength = 0.0f;

void release_track() {
  free(TrackPoints);
  TrackPoints = nullptr;
  TrackPointCount = 0;
  TrackClosed = false;
  TrackLength = 0.0f;
  LineLength = 0.0f;
}

bool set_default_track(const float pos[3], const float orient[9]) {
  release_track();
  // Two entries, both zeroed by calloc: point 0 and the copy of it that every track table keeps at
  // index TrackPointCount.
  TrackPoints = static_cast<TrackPoint*>(calloc(2, sizeof(TrackPoint)));
  if (!TrackPoints) return false;
  TrackPointCount = 1;
  std::memcpy(TrackPoints[0].pos, pos, sizeof TrackPoints[0].pos);
  std::memcpy(TrackPoints[0].frame, orient, sizeof TrackPoints[0].frame);
  TrackPoints[1] = TrackPoints[0];
  TrackLength = 32.0f;
  LineLength = 32.0f;
  return true;
}

static void decode_point(const uint8_t* rec, TrackPoint* p) {
  *p = TrackPoint{};
  get_f32s(rec + 0, p->pos, 3);
  p->dist = get_f32(rec + 12);
  p->radius = get_f32(rec + 16);
  get_f32s(rec + 20, p->frame, 9);
  p->line_offset = get_f32(rec + 56);
  p->line_dist = get_f32(rec + 60);
}

bool load_track_file(const char* path, const float start_pos[3], const float start_orient[9]) {
  release_track();
  BinaryReader r;
  // A missing file is no error: the result is that of the default track.
  if (!reader_open(&r, path)) return set_default_track(start_pos, start_orient);

  uint8_t header[16];
  // A header shorter than 16 bytes fails with the track left empty by release_track above.
  if (!reader_read(&r, header, sizeof header)) {
    reader_close(&r);
    return false;
  }
  int32_t n = get_i32(header);
  // A file without points has no track to offer: the default track serves.
  if (n <= 0) {
    reader_close(&r);
    return set_default_track(start_pos, start_orient);
  }
  if (!reader_holds(&r, n, TrackFileRecordSize)) {
    reader_close(&r);
    return false;
  }
  // The one extra entry receives the copy of point 0 below.
  TrackPoint* points = static_cast<TrackPoint*>(calloc(size_t(n) + 1, sizeof(TrackPoint)));
  uint8_t* records = points ? static_cast<uint8_t*>(malloc(size_t(n) * TrackFileRecordSize)) : nullptr;
  if (!records || !reader_read(&r, records, size_t(n) * TrackFileRecordSize)) {
    free(records);
    free(points);
    reader_close(&r);
    return false;
  }
  for (int32_t i = 0; i < n; i++) decode_point(records + size_t(i) * TrackFileRecordSize, &points[i]);
  free(records);
  reader_close(&r);

  // The copy must be made before the radii change: with n == 1, points[1] is this copy, so point 0
  // keeps its own radius.
  points[n] = points[0];
  // The end points have no neighbour on one side; they take the radius of
  // the point next to them.
  points[0].radius = points[1].radius;
  // With one point there is no n - 2 neighbour.
  if (n >= 2) points[n - 1].radius = points[n - 2].radius;

  TrackPoints = points;
  TrackPointCount = n;
  TrackClosed = get_i32(header + 4) != 0;
  // Both lengths come from the file's last point and are not recomputed.
  TrackLength = points[n - 1].dist;
  LineLength = points[n - 1].line_dist;
  return true;
}

int32_t track_index_at(float distance, int32_t hint) {
  int32_t last = TrackPointCount - 1;
  if (!TrackPoints || last < 0) return 0;
  // Any hint is clamped into 0 ... last, so a stale one from an earlier track still works.
  int32_t n = hint < 0 ? 0 : (hint > last ? last : hint);
  // Walks forward past smaller distances, then back. Example: dists 0, 10, 20, distance 15, hint
  // 0: forward stops at 2, back steps to 1, where 10 is not above 15, giving 1.
  while (TrackPoints[n].dist < distance) {
    if (n >= last) return last;
    n++;
  }
  while (distance < TrackPoints[n].dist) {
    if (n < 2) return 0;
    n--;
  }
  return n;
}
