// The drive log file and its record stream: opening with the header and the
// clock, one line and one record per simulation step, flushing, closing.
#include "app/drive_log.h"

#include "app/config.h"
#include "common/services.h"
#include "app/session.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "platform/plat_files.h"
#include "platform/plat_script.h"
#include "vehicle/car_state.h"

#include <cmath>
#include <cstring>

FILE* LogFile = nullptr;
PlatSocket LogSocket = -1;
int64_t LogClock = 0;
int32_t SectionNumber = 0;
int32_t Marker = 0;
TrackCursor ViewCursor;

static int64_t LastFlushClock = 0;  // LogClock at the last flush to the disk

// A crash or power cut loses at most this much of the drive.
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
  if (t < -length / 2) t += length;
  if (t > length / 2) t -= length;
  return (t - driver_length) * 0.1f;
}

static void open_stream() {
  LoggingSettings settings;
  read_logging_settings(&settings);
  if (settings.port == 0) return;
  PlatSocket s = -1;
  PlatConnectResult r = plat_net_connect(settings.ip, settings.port, LogConnectTimeoutMs, &s);
  if (r == PLAT_CONNECT_TIMED_OUT)
    debug_printf("Logging: no answer from %s:%i within %u s, driving without the network stream\n", settings.ip,
                 settings.port, LogConnectTimeoutMs / 1000);
  if (r != PLAT_CONNECT_OK) return;
  plat_net_set_no_delay(s, settings.nagling == 0);
  LogSocket = s;
}

void open_drive_log() {
  close_drive_log();
  PlatTime local;
  plat_local_time(&local);
  char name[64];
  drive_log_file_name(local, name, sizeof name);
  LogFile = plat_fopen(name, "wb");
  if (LogFile) fputs(drive_log_header(LeadCarOn), LogFile);
  // A replayed recording starts from the recorded clock.
  if (!plat_script_utc(&LogClock)) LogClock = plat_utc_ms_since_epoch();
  plat_script_record_utc(LogClock);
  LastFlushClock = LogClock;
  open_stream();
}

void advance_drive_log_clock(uint32_t ms) { LogClock += ms; }

static void close_stream() {
  if (LogSocket < 0) return;
  plat_net_close(LogSocket);
  LogSocket = -1;
}

void write_drive_log() {
  const CarState& view = Cars[ViewSlot];
  ViewCursor = view.track;
  SectionNumber = section_number_at(ViewCursor.track_dist, SectionNumber);
  if (!LogFile) return;  // without a log file nothing is sent either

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
    v.gap = drive_log_gap(lap_distance(Cars[1].track), lap_distance(driver.track), lap_length(),
                          driver.box_max[2] - driver.box_min[2]);
  }
  v.rpm = view.rpm;
  v.gear = view.gear;

  char line[256];
  size_t n = format_drive_log_line(v, lead_car, line, sizeof line);
  fwrite(line, 1, n, LogFile);
  if (LogClock - LastFlushClock >= FlushIntervalMs || LogClock < LastFlushClock) {
    plat_file_sync(LogFile, false);  // the frame does not wait for the disk
    LastFlushClock = LogClock;
  }

  if (LogSocket >= 0) {
    n = format_drive_log_record(v, line, sizeof line);
    if (n == 0 || !plat_net_send(LogSocket, line, n)) close_stream();  // the file goes on; no reconnect
  }
}

void close_drive_log() {
  if (LogFile) {
    plat_file_sync(LogFile, true);
    fclose(LogFile);
  }
  LogFile = nullptr;
  // The last records still queued go out unless the recorder has stopped taking them.
  if (LogSocket >= 0) plat_net_flush(LogSocket, PLAT_NET_STALL_MS);
  close_stream();
}
