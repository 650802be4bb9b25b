// The drive log file and its record stream: opening with the header and the
// clock, one line and one record per simulation step, flushing, closing.
#include "app/drive_log.h"

#include "app/config.h"
#include "common/services.h"
#include "app/session.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "platform/plat_files.h"
#include "platform/plat_os.h"
#include "platform/plat_script.h"
#include "vehicle/car_state.h"

#include <cerrno>
#include <cmath>
#include <cstring>

FILE* LogFile = nullptr;
PlatSocket LogSocket = -1;
int64_t LogClock = 0;
int32_t SectionNumber = 0;
int32_t Marker = 0;
TrackCursor ViewCursor;
bool LogFileFailed = false;
int64_t LogRecordsSent = 0;

static int64_t LastFlushClock = 0;  // LogClock at the last flush to the disk
static char LogFileName[64] = "";   // the drive's file, for its messages

// Drive time between handing the lines to the system (a crash of the program
// loses at most this much) and starting their write to the disk (a power cut
// loses at most this much plus the disk write in progress).
static const int64_t FlushIntervalMs = 1000;

void drive_log_file_name(const PlatTime& t, char* out, size_t size) {
  snprintf(out, size, "%02d%02d%02d_%02d%02d%02d.txt", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
}

const char* drive_log_header(bool lead_car) {
  return lead_car ? "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker,Abstand\r\n"
                  : "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker\r\n";
}

// The seven fields both lines share: time, Xpos (m), Ypos (m), speed (km/h),
// steering (degrees), section, marker.
static size_t format_common(const DriveLogValues& v, char* out, size_t size) {
  int n = snprintf(out, size, "%lld\t%.2f\t%.2f\t%.1f\t%.1f\t%i\t%i", static_cast<long long>(v.time),
                   double(v.lateral * 0.1f), double(v.track_dist * 0.1f), double(v.speed * 3.6f),
                   double(v.steer * 57.29578f), v.section, v.marker);
  if (n < 0) return 0;
  return size_t(n) < size ? size_t(n) : size - 1;
}

size_t format_drive_log_line(const DriveLogValues& v, bool lead_car, char* out, size_t size) {
  if (size == 0) return 0;
  size_t n = format_common(v, out, size);
  int m = lead_car ? snprintf(out + n, size - n, "\t%.2f\r\n", double(v.gap)) : snprintf(out + n, size - n, "\r\n");
  if (m < 0) return n;
  n += size_t(m);
  return n < size ? n : size - 1;
}

// Engine speed truncated toward zero; NaN and values beyond the int range are
// no engine speed a record can carry.
static int32_t rpm_field(float rpm) {
  if (!(rpm == rpm)) return 0;
  if (rpm >= 2147483520.0f) return INT32_MAX;
  if (rpm <= -2147483520.0f) return INT32_MIN;
  return int32_t(rpm);
}

size_t format_drive_log_record(const DriveLogValues& v, char* out, size_t size) {
  if (size == 0) return 0;
  size_t n = format_common(v, out, size);
  int m = snprintf(out + n, size - n, "\t%i\t%i\n", rpm_field(v.rpm), v.gear);
  if (m < 0) return 0;
  n += size_t(m);
  if (n >= size) return 0;  // a record is sent whole or not at all
  return n + 1;             // the terminating zero byte belongs to the record
}

float drive_log_gap(float lead_dist, float driver_dist, float length, float driver_length) {
  float t = lead_dist - driver_dist;
  if (length > 0.0f) {
    if (t < -length / 2) t += length;
    if (t > length / 2) t -= length;
  }
  return (t - driver_length) * 0.1f;
}

// Where the stream goes, "IP:Port", for its messages.
static char StreamAddress[64] = "";

// After a failed write: a full disk stops a write where its space ends, inside
// a line; the file is cut back to its last whole line, so it ends in CR LF.
static void keep_whole_lines() {
  int error = 0;
  if (!plat_file_cut_to_whole_lines(LogFileName, &error))
    debug_printf("Drive log \"%s\": cannot cut it back to its last whole line: %s\n", LogFileName, strerror(error));
}

// Gives up the file after its first failure: one line naming the file and
// the error. The whole lines written before stay; later lines are not
// written, so the file never has a hole in its middle.
static void give_up_file(const char* what, int error) {
  debug_printf("Drive log \"%s\": %s: %s; the drive goes on without the file\n", LogFileName, what,
               plat_error_text(error));
  LogFileFailed = true;
  if (LogFile) {
    int ignored = 0;
    plat_file_close_synced(LogFile, &ignored);
    LogFile = nullptr;
    keep_whole_lines();
  }
}

static void open_stream() {
  LoggingSettings settings;
  read_logging_settings(&settings);
  if (settings.port == 0) return;
  snprintf(StreamAddress, sizeof StreamAddress, "%s:%i", settings.ip, settings.port);
  PlatSocket s = -1;
  int error = 0;
  PlatConnectResult r = plat_net_connect(settings.ip, settings.port, LogConnectTimeoutMs, &s, &error);
  switch (r) {
    case PLAT_CONNECT_OK:
      break;
    case PLAT_CONNECT_BAD_ADDRESS:
      debug_printf("Logging: IP \"%s\" is no IPv4 address, driving without the network stream\n", settings.ip);
      return;
    case PLAT_CONNECT_BAD_PORT:
      debug_printf("Logging: Port %i is not 1 ... 65535, driving without the network stream\n", settings.port);
      return;
    case PLAT_CONNECT_FAILED:
      debug_printf("Logging: no connection to %s: %s, driving without the network stream\n", StreamAddress,
                   plat_error_text(error));
      return;
    case PLAT_CONNECT_TIMED_OUT:
      debug_printf("Logging: no answer from %s within %u s, driving without the network stream\n", StreamAddress,
                   LogConnectTimeoutMs / 1000);
      return;
    case PLAT_CONNECT_STOPPED:
      debug_printf("Logging: connecting to %s given up on a stop request\n", StreamAddress);
      return;
  }
  plat_net_set_no_delay(s, settings.nagling == 0);
  LogSocket = s;
}

void open_drive_log() {
  close_drive_log();
  LogFileFailed = false;
  LogRecordsSent = 0;
  PlatTime local;
  plat_local_time(&local);
  drive_log_file_name(local, LogFileName, sizeof LogFileName);
  LogFile = plat_fopen(LogFileName, "wb");
  if (!LogFile) give_up_file("cannot create it", errno);
  else if (fputs(drive_log_header(LeadCarOn), LogFile) == EOF) give_up_file("cannot write", errno);
  open_stream();
  // The clock is read after every wait of the set-up (the connect may take
  // 10 s), so the first line's time stamp is the time of its frame.
  if (!plat_script_utc(&LogClock)) LogClock = plat_utc_ms_since_epoch();
  plat_script_record_utc(LogClock);
  LastFlushClock = LogClock;
}

void advance_drive_log_clock(uint32_t ms) { LogClock += ms; }

static void close_stream() {
  if (LogSocket < 0) return;
  plat_net_close(LogSocket);
  LogSocket = -1;
}

// One line for a stream that failed: what happened, where, how many records
// went out; then the stream is closed (no reconnection).
static void stream_failed() {
  int error = 0;
  long long records = static_cast<long long>(LogRecordsSent);
  switch (plat_net_failure(LogSocket, &error)) {
    case PLAT_NET_CLOSED:
      debug_printf("Logging: %s closed the stream after %lld records, driving on without it\n", StreamAddress,
                   records);
      break;
    case PLAT_NET_RESET:
      debug_printf("Logging: %s reset the stream after %lld records, driving on without it\n", StreamAddress,
                   records);
      break;
    case PLAT_NET_STALLED:
      debug_printf("Logging: %s took nothing for %u s, stream closed after %lld records\n", StreamAddress,
                   PLAT_NET_STALL_MS / 1000, records);
      break;
    case PLAT_NET_QUEUE_FULL:
      debug_printf("Logging: %s fell %zu bytes behind, stream closed after %lld records\n", StreamAddress,
                   PLAT_NET_MAX_QUEUED, records);
      break;
    case PLAT_NET_OK:
    case PLAT_NET_ERROR:
      debug_printf("Logging: sending to %s failed: %s, stream closed after %lld records\n", StreamAddress,
                   plat_error_text(error), records);
      break;
  }
  close_stream();
}

void write_drive_log() {
  const CarState& view = Cars[ViewSlot];
  ViewCursor = view.track;
  SectionNumber = section_number_at(ViewCursor.track_dist, SectionNumber);
  // The stream goes out also when the file could not be written.
  if (!LogFile && LogSocket < 0) return;

  bool lead_car = LeadCarOn && CarCount > 1;
  DriveLogValues v;
  v.time = LogClock;
  v.lateral = ViewCursor.lateral;
  v.track_dist = ViewCursor.track_dist;
  v.speed = view.speed;
  v.steer = view.steer;
  v.section = SectionNumber;
  v.marker = Marker;
  v.gap = 0.0f;
  if (lead_car) {
    const CarState& driver = Cars[DriverSlot];
    v.gap = drive_log_gap(Cars[1].track.track_dist, driver.track.track_dist, TrackClosed ? lap_length() : 0.0f,
                          driver.box_max[2] - driver.box_min[2]);
  }
  v.rpm = view.rpm;
  v.gear = view.gear;

  char line[256];
  if (LogFile) {
    size_t n = format_drive_log_line(v, lead_car, line, sizeof line);
    int error = 0;
    if (fwrite(line, 1, n, LogFile) != n) {
      give_up_file("cannot write", errno);
    } else if (LogClock - LastFlushClock >= FlushIntervalMs || LogClock < LastFlushClock) {
      if (!plat_file_sync_background(LogFile, &error)) give_up_file("cannot write", error);
      LastFlushClock = LogClock;
    }
  }

  if (LogSocket >= 0) {
    size_t n = format_drive_log_record(v, line, sizeof line);
    if (n > 0 && plat_net_send(LogSocket, line, n)) LogRecordsSent++;
    else stream_failed();
  }
}

void close_drive_log() {
  if (LogFile) {
    int error = 0;
    FILE* f = LogFile;
    LogFile = nullptr;
    if (!plat_file_close_synced(f, &error)) {
      debug_printf("Drive log \"%s\": cannot write: %s; its last lines are lost\n", LogFileName, plat_error_text(error));
      LogFileFailed = true;
      keep_whole_lines();
    }
  }
  // The last records still queued go out unless the recorder has stopped taking them.
  if (LogSocket >= 0) {
    if (!plat_net_flush(LogSocket, PLAT_NET_STALL_MS)) {
      if (plat_net_failure(LogSocket) == PLAT_NET_STALLED)
        debug_printf("Logging: %s took nothing for %u s at the end, %zu bytes of records not sent\n", StreamAddress,
                     PLAT_NET_STALL_MS / 1000, plat_net_queued(LogSocket));
      else
        stream_failed();
    }
  }
  close_stream();
}
