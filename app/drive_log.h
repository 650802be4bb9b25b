// The drive log: one text line per simulation step about the viewed car in a
// file named after the local start time, and one record per step over TCP to a
// recording computer. Owns the file, the stream and their millisecond clock.
#pragma once
#include "track/track_lookup.h"
#include "platform/plat_net.h"
#include "platform/plat_os.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern FILE* LogFile;          // the open log file, or null
extern PlatSocket LogSocket;   // the connected record stream, -1 when none
extern int64_t LogClock;       // ms since 1970-01-01 00:00:00 UTC; advanced by every frame's measured duration
extern int32_t SectionNumber;  // current section 0 ... 10 (Strecken.ini)
extern int32_t Marker;         // the experimenter's marker number; starts at 0
extern TrackCursor ViewCursor; // the viewed car's track cursor, copied every simulation step
extern bool LogFileFailed;     // the drive's log file could not be created or written whole
extern int64_t LogRecordsSent; // records handed to the stream since it opened

// How long the start waits for the recorder to answer.
const uint32_t LogConnectTimeoutMs = 10000;

// Set-up: the file "YYMMDD_hhmmss.txt" of the local time in the working
// directory with its header line, the stream of Config.ini's [Logging] when
// Port is not 0 (given up after 10 s), and last the clock from UTC now (or
// from the recorded start when a recorded drive is replayed), so no wait of
// the set-up puts the time stamps behind. A file that cannot be created, and
// a stream that cannot be opened, each print one line; the drive goes on.
void open_drive_log();
// After the cars have moved: refreshes ViewCursor and SectionNumber, then
// writes the file line and sends the record (also without a file). Once per
// second of drive time the file's lines go to the system and a worker thread
// writes them to the disk; the frame never waits for it. The first failed
// write gives up the file with one line (LogFileFailed), cut back to its last
// whole line (a full disk stops a write inside a line); a failed stream is
// closed with one line saying why and how many records it took.
void write_drive_log();
// Teardown: writes the file to the disk and closes it (cut back to its last
// whole line when that fails), sends what the stream still holds and closes
// it; a failure of either prints one line.
void close_drive_log();
// Once per frame, with the frame's measured duration in ms.
void advance_drive_log_clock(uint32_t ms);

// The pieces, for tests and tools.
// File name of a drive started at local time t: "%02d%02d%02d_%02d%02d%02d.txt".
void drive_log_file_name(const PlatTime& t, char* out, size_t size);
// Header line of the file (ending in CR LF), with or without the gap column.
const char* drive_log_header(bool lead_car);
// One line's values.
struct DriveLogValues {
  int64_t time;     // ms since the epoch, UTC
  float lateral;    // world units (dm), positive to the right of the centre line
  float track_dist; // world units along the track
  float speed;      // m/s
  float steer;      // rad, positive to the right
  int32_t section;
  int32_t marker;
  float gap;        // m, lead car ahead of the driver's car (file line with a lead car only)
  float rpm;        // engine speed (record only)
  int32_t gear;     // -1 reverse, 0 neutral, 1 ... forward (record only)
};
// The file line, ending in CR LF; the gap column only with a lead car.
// Returns the length written (cut to size - 1).
size_t format_drive_log_line(const DriveLogValues& v, bool lead_car, char* out, size_t size);
// The network record: nine tab-separated fields, a line feed and a zero byte.
// Returns the length including the zero byte.
size_t format_drive_log_record(const DriveLogValues& v, char* out, size_t size);
// Gap in metres between the lead car at lead_dist and the driver's car at
// driver_dist (both dm along the track) of length driver_length (dm): the
// distance wraps by half the track length, so a lead car just across the
// start line of a closed track is still just ahead; length 0 (an open
// road, which has no lap) wraps nothing. The log passes the cursors'
// distances and the lap length (track_lookup.h), which include the closing
// segment of a closed track.
float drive_log_gap(float lead_dist, float driver_dist, float length, float driver_length);
