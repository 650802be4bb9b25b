// The drive log: file name, headers, the exact line and record formats, the
// gap across the start line, sections, the clock, flushing, and the stream
// against loopback recorders that refuse, close or stop reading.
#include "app/camera.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/frame.h"
#include "app/session.h"
#include "app/simulation.h"
#include "disk_sync_hook.h"
#include "track/track.h"
#include "support/gfx_fixture.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(DriveLog, FileNameIsTheLocalStartTime) {
  const struct {
    PlatTime t;
    const char* name;
  } cases[] = {
      {{2004, 5, 17, 1, 14, 30, 5, 0}, "040517_143005.txt"},
      {{2000, 1, 2, 0, 3, 4, 5, 999}, "000102_030405.txt"},
      {{2099, 12, 31, 4, 23, 59, 59, 0}, "991231_235959.txt"},
  };
  for (const auto& c : cases) {
    char name[64];
    drive_log_file_name(c.t, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
}

TEST(DriveLog, HeadersWithAndWithoutTheGap) {
  EXPECT_STREQ(drive_log_header(false), "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker\r\n");
  EXPECT_STREQ(drive_log_header(true),
               "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker,Abstand\r\n");
}

DriveLogValues known_values() {
  DriveLogValues v;
  v.time = 1084797005123;  // 2004-05-17 12:30:05.123 UTC
  v.lateral = -12.345f;    // dm: 1.23 m left of the centre line
  v.track_dist = 12345.6f; // dm
  v.speed = 27.7778f;      // m/s: 100 km/h
  v.steer = 0.1f;          // rad: 5.7 degrees right
  v.section = 3;
  v.marker = 2;
  v.gap = 12.3456f;
  v.rpm = 2999.9f;
  v.gear = -1;
  return v;
}

TEST(DriveLog, LinesAndRecordsAreFormattedExactly) {
  DriveLogValues v = known_values();
  char out[256];
  size_t n = format_drive_log_line(v, false, out, sizeof out);
  EXPECT_EQ(std::string(out, n), "1084797005123\t-1.23\t1234.56\t100.0\t5.7\t3\t2\r\n");
  n = format_drive_log_line(v, true, out, sizeof out);
  EXPECT_EQ(std::string(out, n), "1084797005123\t-1.23\t1234.56\t100.0\t5.7\t3\t2\t12.35\r\n");
  n = format_drive_log_record(v, out, sizeof out);
  EXPECT_EQ(std::string(out, n), std::string("1084797005123\t-1.23\t1234.56\t100.0\t5.7\t3\t2\t2999\t-1\n") + '\0');

  // Engine speeds a record cannot carry: NaN is 0, huge values are capped.
  const struct {
    float rpm;
    const char* field;
  } rpms[] = {{-0.9f, "\t0\t-1\n"}, {NAN, "\t0\t-1\n"}, {1e30f, "\t2147483647\t-1\n"}, {-1e30f, "\t-2147483648\t-1\n"}};
  for (const auto& r : rpms) {
    v.rpm = r.rpm;
    n = format_drive_log_record(v, out, sizeof out);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(out + n - 1 - strlen(r.field), strlen(r.field)), r.field) << r.rpm;
  }
  // A buffer too small for the record gives no record rather than a cut one.
  EXPECT_EQ(format_drive_log_record(known_values(), out, 20), 0u);
}

TEST(DriveLog, GapWrapsByHalfTheTrackLength) {
  const struct {
    const char* name;
    float lead, driver, length, car, gap;
  } cases[] = {
      {"plain: 20 m ahead, car 4.5 m", 2200, 2000, 10000, 45, 15.5f},
      {"lead just across the start line", 30, 9950, 10000, 45, 3.5f},
      {"driver just across, lead before it", 9990, 20, 10000, 45, -7.5f},
      {"lead behind by more than half a lap counts ahead", 1000, 7000, 10000, 0, 400.0f},
      {"an open road (length 0) has no lap to wrap by", 9000, 500, 0, 45, 845.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(drive_log_gap(c.lead, c.driver, c.length, c.car), c.gap, 1e-4f);
  }
}

// The cars of a drive, standing, with their cursors at given distances.
void set_cars(int count) {
  CarCount = count;
  for (int slot = 0; slot < count; slot++) {
    Cars[slot] = CarState{};
    Cars[slot].slot = slot;
    Cars[slot].box_min[2] = -20.0f;
    Cars[slot].box_max[2] = 25.0f;
    Cars[slot].gear = 1;
    Cars[slot].rpm = 1000.0f;
  }
  DriverSlot = ViewSlot = 0;
}

TEST(DriveLog, SectionsFollowTheStreckeStarts) {
  set_cars(1);
  LogFile = nullptr;
  const struct {
    const char* name;
    float starts[11];
    float dist;
    int previous, expected;
  } cases[] = {
      // Strecke1 0, Strecke2 500, Strecke3 1000 (m), no other keys.
      {"below 500 m: 1", {0, 0, 5000, 10000}, 4999, 0, 1},
      {"500 m: 2", {0, 0, 5000, 10000}, 5000, 0, 2},
      {"just below 1000 m: 2", {0, 0, 5000, 10000}, 9999, 0, 2},
      {"1000 m on: 10, the missing keys start at 0", {0, 0, 5000, 10000}, 10000, 2, 10},
      // Strecke1 100 only: the first 100 m keep the section number.
      {"within the first 100 m: unchanged", {0, 1000}, 500, 10, 10},
      {"within the first 100 m at the start: unchanged 0", {0, 1000}, 500, 0, 0},
      {"beyond 100 m: 10", {0, 1000}, 1000, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int l = 0; l <= 10; l++) SectionStart[l] = c.starts[l];
    SectionNumber = c.previous;
    Cars[0].track.track_dist = c.dist;
    write_drive_log();
    EXPECT_EQ(SectionNumber, c.expected);
    EXPECT_EQ(ViewCursor.track_dist, c.dist);
  }
  for (float& s : SectionStart) s = 0.0f;
  SectionNumber = 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i; (i = text.find("\r\n", start)) != std::string::npos; start = i + 2) lines.push_back(text.substr(start, i - start));
  EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
  return lines;
}

// The one drive log file in the working directory.
std::string read_drive_log(const TempDir& dir) {
  std::string found;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    std::string name = e.path().filename().string();
    if (std::regex_match(name, std::regex(R"(\d{6}_\d{6}\.txt)"))) {
      EXPECT_TRUE(found.empty()) << "one log file";
      found = e.path().string();
    }
  }
  EXPECT_FALSE(found.empty());
  return read_file_bytes(found);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> f;
  std::stringstream in(line);
  std::string s;
  while (std::getline(in, s, '\t')) f.push_back(s);
  return f;
}

struct LogFixture : ::testing::Test {
  TempWorkDir work;
  DebugCapture debug;
  void SetUp() override {
    set_cars(1);
    LeadCarOn = false;
    Marker = 0;
    SectionNumber = 0;
    for (float& s : SectionStart) s = 0.0f;
  }
  void TearDown() override {
    close_drive_log();
    LeadCarOn = false;
    CarCount = 0;
  }
  void config(const std::string& text) { work.dir.write("Config.ini", text); }
};

TEST_F(LogFixture, WithoutALoggingSectionTheFileIsWrittenAndNoStreamOpens) {
  config("[Lenkung]\r\nRatio=1\r\n");
  int64_t before = plat_utc_ms_since_epoch();
  open_drive_log();
  int64_t after = plat_utc_ms_since_epoch();
  EXPECT_EQ(LogSocket, -1);
  ASSERT_NE(LogFile, nullptr);
  EXPECT_GE(LogClock, before);
  EXPECT_LE(LogClock, after);
  int64_t start = LogClock;
  Cars[0].track.lateral = 15.0f;
  Cars[0].track.track_dist = 100.0f;
  Cars[0].speed = 10.0f;
  Cars[0].steer = -0.2f;
  Marker = 4;
  write_drive_log();
  advance_drive_log_clock(16);
  write_drive_log();
  advance_drive_log_clock(17);
  write_drive_log();
  close_drive_log();
  std::vector<std::string> lines = lines_of(read_drive_log(work.dir));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker");
  // Successive time stamps differ by the frame durations given, not by the clock.
  EXPECT_EQ(lines[1], std::to_string(start) + "\t1.50\t10.00\t36.0\t-11.5\t10\t4");
  EXPECT_EQ(fields_of(lines[2])[0], std::to_string(start + 16));
  EXPECT_EQ(fields_of(lines[3])[0], std::to_string(start + 33));
}

TEST_F(LogFixture, WithALeadCarTheFileHasTheGapColumn) {
  config("");
  LeadCarOn = true;
  set_cars(2);
  TrackLength = 10000.0f;
  TrackClosed = true;                 // a loop without points: its lap is TrackLength
  Cars[0].track.track_dist = 9950.0f;  // the driver just before the start line
  Cars[1].track.track_dist = 30.0f;    // the lead car just across it
  open_drive_log();
  write_drive_log();
  close_drive_log();
  TrackLength = 0.0f;
  TrackClosed = false;
  std::vector<std::string> lines = lines_of(read_drive_log(work.dir));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Zeit in ms(GMT),Xpos,Ypos,Geschw in KmH,Lenk in Grad,Strecke,Marker,Abstand");
  std::vector<std::string> f = fields_of(lines[1]);
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(f[7], "3.50");  // (80 - 45) dm
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  int port = 0;
  PlatSocket s = plat_net_listen("127.0.0.1", 0, &port);
  plat_net_close(s);
  return port;
}

std::string logging(int port) {
  return "[Logging]\r\nPort=" + std::to_string(port) + "\r\nIP=127.0.0.1\r\nNagling=0\r\n";
}

TEST_F(LogFixture, ARefusedConnectionLeavesTheFileAloneWithOneLine) {
  int port = closed_port();
  config(logging(port));
  open_drive_log();
  EXPECT_EQ(LogSocket, -1);
  write_drive_log();
  close_drive_log();
  EXPECT_EQ(lines_of(read_drive_log(work.dir)).size(), 2u);
  EXPECT_EQ(debug.text(), "Logging: no connection to 127.0.0.1:" + std::to_string(port) +
                              ": Connection refused, driving without the network stream\n");
  EXPECT_FALSE(LogFileFailed);
}

TEST_F(LogFixture, AnAddressThatCannotBeUsedGivesOneLine) {
  const struct {
    const char* settings;
    const char* line;
  } cases[] = {
      {"[Logging]\r\nPort=7000\r\nIP=999.1.1.1\r\n",
       "Logging: IP \"999.1.1.1\" is no IPv4 address, driving without the network stream\n"},
      {"[Logging]\r\nPort=7000\r\nIP=recorder\r\n",
       "Logging: IP \"recorder\" is no IPv4 address, driving without the network stream\n"},
      {"[Logging]\r\nPort=7000\r\nIP=127.0.0.1 recorder\r\n",
       "Logging: IP \"127.0.0.1 recorder\" is no IPv4 address, driving without the network stream\n"},
      {"[Logging]\r\nPort=4294974296\r\n",
       "Config.ini: [Logging] Port=4294974296 is out of range (0 ... 65535), 0 (no network stream) used instead\n"},
      {"[Logging]\r\nPort=1e30\r\n",
       "Config.ini: [Logging] Port=1e30 is not a whole number, 0 (no network stream) used instead\n"},
      {"[Logging]\r\nPort=70000\r\n",
       "Config.ini: [Logging] Port=70000 is out of range (0 ... 65535), 0 (no network stream) used instead\n"},
      {"[Logging]\r\nPort=-5\r\n",
       "Config.ini: [Logging] Port=-5 is out of range (0 ... 65535), 0 (no network stream) used instead\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    debug.clear();
    config(c.settings);
    open_drive_log();
    EXPECT_EQ(LogSocket, -1);
    for (int i = 0; i < 3; i++) write_drive_log();
    close_drive_log();
    EXPECT_EQ(debug.text(), c.line);
  }
}

TEST_F(LogFixture, ARecorderThatClosesEndsTheStreamAndTheFileGoesOnWithoutReconnecting) {
  int port = 0;
  PlatSocket listener = plat_net_listen("127.0.0.1", 0, &port);
  ASSERT_GE(listener, 0);
  config(logging(port));
  open_drive_log();
  ASSERT_GE(LogSocket, 0);
  PlatSocket peer = plat_net_accept(listener);
  ASSERT_GE(peer, 0);
  write_drive_log();
  char record[256];
  ASSERT_GT(plat_net_recv(peer, record, sizeof record), 0L) << "the first record arrives";
  plat_net_close(peer);
  int lines = 1;
  for (; lines < 200 && LogSocket >= 0; lines++) {
    write_drive_log();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(LogSocket, -1);
  for (int i = 0; i < 10; i++, lines++) write_drive_log();
  pollfd p = {listener, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0) << "no second connection";
  plat_net_close(listener);
  close_drive_log();
  EXPECT_EQ(lines_of(read_drive_log(work.dir)).size(), size_t(1 + lines));
  // One line for the whole event: who, what, and the records that went out.
  std::string text = debug.text();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m,
                               std::regex("Logging: 127\\.0\\.0\\.1:" + std::to_string(port) +
                                          " (closed|reset) the stream after (\\d+) records, driving on without it\n")))
      << text;
  EXPECT_GE(std::stoi(m[2]), 1);
  EXPECT_LT(std::stoi(m[2]), lines);
}

TEST_F(LogFixture, ARecorderThatStopsReadingClosesTheStreamAfterTwoSecondsAndTheDriveGoesOn) {
  int port = 0;
  PlatSocket listener = plat_net_listen("127.0.0.1", 0, &port);
  int small = 4096;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  config(logging(port));
  open_drive_log();
  ASSERT_GE(LogSocket, 0);
  // A small send buffer too, so the queue is reached in a few frames also on
  // a busy machine, long before the stall time.
  setsockopt(LogSocket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  PlatSocket peer = plat_net_accept(listener);  // accepts and never reads
  auto clock = std::chrono::steady_clock::now;
  auto accepted = clock();

  // Frames as fast as they come until the socket's buffers are full ...
  int lines = 0;
  while (LogSocket >= 0 && plat_net_queued(LogSocket) == 0 && lines < 2000000) {
    write_drive_log();
    lines++;
  }
  ASSERT_GE(LogSocket, 0);
  ASSERT_GT(plat_net_queued(LogSocket), 0u);
  // ... then at 500 frames a second: none of them waits for the recorder.
  double longest = 0;
  while (LogSocket >= 0 && clock() - accepted < std::chrono::seconds(10)) {
    auto t0 = clock();
    write_drive_log();
    longest = std::max(longest, std::chrono::duration<double>(clock() - t0).count());
    lines++;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The recorder took its last bytes right after the connection.
  double closed_after = std::chrono::duration<double>(clock() - accepted).count();
  EXPECT_EQ(LogSocket, -1);
  EXPECT_GE(closed_after, 2.0);
  EXPECT_LT(closed_after, 4.5);
  EXPECT_LT(longest, 0.5) << "a frame waited on the recorder";
  for (int i = 0; i < 5; i++, lines++) write_drive_log();
  close_drive_log();
  plat_net_close(peer);
  plat_net_close(listener);
  EXPECT_EQ(lines_of(read_drive_log(work.dir)).size(), size_t(1 + lines));
  std::string text = debug.text();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m,
                               std::regex("Logging: 127\\.0\\.0\\.1:" + std::to_string(port) +
                                          " took nothing for 2 s, stream closed after (\\d+) records\n")))
      << text;
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_LT(std::stoi(m[1]), lines);
}

TEST_F(LogFixture, TheFileReachesTheDiskOncePerSecondOfDriveTime) {
  config("");
  open_drive_log();
  std::string name;
  for (const auto& e : std::filesystem::directory_iterator(work.dir.path))
    if (e.path().extension() == ".txt") name = e.path().string();
  // 99 frames of 10 ms stay in the stream's buffer; the 100th, a second
  // after the start, goes out with everything before it.
  for (int i = 0; i < 100; i++) {
    write_drive_log();
    advance_drive_log_clock(10);
  }
  size_t size_before = read_file_bytes(name).size();
  write_drive_log();
  size_t size_after = read_file_bytes(name).size();
  EXPECT_LT(size_before, size_after);
  std::vector<std::string> lines = lines_of(read_file_bytes(name));
  EXPECT_EQ(lines.size(), 102u);
}

// The records a recorder on a listener receives until the stream ends.
struct Recorder {
  PlatSocket listener = -1;
  int port = 0;
  std::string received;
  std::thread reader;
  Recorder() { listener = plat_net_listen("127.0.0.1", 0, &port); }
  void start() {
    reader = std::thread([this] {
      PlatSocket peer = plat_net_accept(listener);
      char buffer[4096];
      long n;
      while ((n = plat_net_recv(peer, buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
      plat_net_close(peer);
    });
  }
  size_t records() {
    if (reader.joinable()) reader.join();
    return size_t(std::count(received.begin(), received.end(), '\0'));
  }
  ~Recorder() {
    if (reader.joinable()) reader.join();
    plat_net_close(listener);
  }
};

// The drive log names of the next seconds of local time, each taken by what
// make puts there.
template <typename Make>
void take_log_names(int seconds, Make make) {
  time_t now = time(nullptr);
  for (int k = -1; k <= seconds; k++) {
    time_t t = now + k;
    tm local;
    localtime_r(&t, &local);
    PlatTime p = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                  local.tm_hour, local.tm_min, local.tm_sec, 0};
    char name[64];
    drive_log_file_name(p, name, sizeof name);
    make(std::string(name));
  }
}

TEST_F(LogFixture, ALogFileThatCannotBeCreatedGivesOneLineAndTheStreamStillGoesOut) {
  Recorder recorder;
  config(logging(recorder.port));
  recorder.start();
  take_log_names(3, [](const std::string& name) { std::filesystem::create_directory(name); });
  open_drive_log();
  EXPECT_EQ(LogFile, nullptr);
  EXPECT_TRUE(LogFileFailed);
  for (int i = 0; i < 50; i++) {
    write_drive_log();
    advance_drive_log_clock(10);
  }
  close_drive_log();
  EXPECT_EQ(recorder.records(), 50u) << "the stream goes out without the file";
  EXPECT_TRUE(std::regex_match(debug.text(), std::regex(R"(Drive log "\d{6}_\d{6}\.txt": cannot create it: )"
                                                       R"(Is a directory; the drive goes on without the file\n)")))
      << debug.text();
  EXPECT_TRUE(LogFileFailed) << "until the next drive";
}

TEST_F(LogFixture, AFullDiskGivesUpTheFileWithOneLineAndTheStreamGoesOn) {
  Recorder recorder;
  config(logging(recorder.port));
  recorder.start();
  take_log_names(3, [](const std::string& name) { ASSERT_EQ(symlink("/dev/full", name.c_str()), 0); });
  open_drive_log();
  ASSERT_NE(LogFile, nullptr) << "/dev/full opens; its writes fail";
  // Three seconds of 10 ms frames: the first hand-over to the system fails.
  for (int i = 0; i < 300; i++) {
    write_drive_log();
    advance_drive_log_clock(10);
  }
  EXPECT_EQ(LogFile, nullptr);
  EXPECT_TRUE(LogFileFailed);
  close_drive_log();
  EXPECT_EQ(recorder.records(), 300u);
  EXPECT_TRUE(std::regex_match(debug.text(), std::regex(R"(Drive log "\d{6}_\d{6}\.txt": cannot write: )"
                                                       R"(No space left on device; the drive goes on without the file\n)")))
      << debug.text();
}

TEST_F(LogFixture, AFileThatFailsOnlyAtTheEndSaysItsLastLinesAreLost) {
  config("");
  take_log_names(3, [](const std::string& name) { ASSERT_EQ(symlink("/dev/full", name.c_str()), 0); });
  open_drive_log();
  ASSERT_NE(LogFile, nullptr);
  write_drive_log();  // within the first second: still in the stream's buffer
  EXPECT_FALSE(LogFileFailed);
  close_drive_log();
  EXPECT_TRUE(LogFileFailed);
  EXPECT_TRUE(std::regex_match(debug.text(), std::regex(R"(Drive log "\d{6}_\d{6}\.txt": cannot write: )"
                                                       R"(No space left on device; its last lines are lost\n)")))
      << debug.text();
}

// A file size limit of the process: a write that reaches it is cut there by
// the kernel, byte for byte as a disk that fills during a write (EFBIG in
// place of ENOSPC); the signal it would also send is ignored.
struct FileSizeLimit {
  rlimit previous;
  void (*previous_handler)(int);
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit r = previous;
    r.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &r), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previous_handler);
  }
};

// A disk that fills inside a line (in the header, during the drive, at the
// last write of its end) leaves the file at its last whole line: it ends in
// CR LF, with every line that fitted. (The limit holds for the debug output's
// file too, so the drive program's test reads the debug line.)
TEST_F(LogFixture, AFullDiskLeavesTheFileAtItsLastWholeLine) {
  const struct {
    rlim_t limit;  // bytes the "disk" takes
    int frames;
  } cases[] = {
      {30, 300},    // inside the header
      {1001, 300},  // inside a line of the first second
      {5003, 300},  // a later second
      {5003, 150},  // the last write, at the end of the drive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " bytes, " << c.frames << " frames");
    config("");
    {
      FileSizeLimit disk(c.limit);
      open_drive_log();
      ASSERT_NE(LogFile, nullptr);
      for (int i = 0; i < c.frames; i++) {
        write_drive_log();
        advance_drive_log_clock(10);
      }
      close_drive_log();
    }
    std::vector<std::string> logs;
    for (const auto& e : std::filesystem::directory_iterator(work.dir.path))
      if (e.path().extension() == ".txt") logs.push_back(e.path().string());
    ASSERT_EQ(logs.size(), 1u);
    const std::string text = read_file_bytes(logs[0]);
    std::filesystem::remove(logs[0]);
    EXPECT_LE(text.size(), size_t(c.limit));
    EXPECT_GT(text.size() + 100, size_t(c.limit)) << "every whole line that fitted is kept";
    if (!text.empty()) {
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
      const std::vector<std::string> lines = lines_of(text);
      EXPECT_EQ(lines[0] + "\r\n", drive_log_header(false));
      for (size_t i = 1; i < lines.size(); i++) EXPECT_EQ(fields_of(lines[i]).size(), 7u) << lines[i];
    }
    EXPECT_TRUE(LogFileFailed);
  }
}

TEST_F(LogFixture, EachSecondOfLinesGoesToTheDiskWhileTheFrameGoesOn) {
  config("");
  open_drive_log();
  ASSERT_NE(LogFile, nullptr);
  clear_disk_sync_calls();
  // A disk that takes its time: no frame may wait for it.
  hold_disk_syncs(true);
  for (int i = 0; i <= 100; i++) {
    write_drive_log();
    advance_drive_log_clock(10);
  }
  // The 101st line, a second after the first, went to the system with the
  // lines before it, and a worker thread has asked the disk to keep them.
  std::vector<DiskSyncCall> calls;
  for (int wait = 0; wait < 200 && calls.empty(); wait++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    calls = disk_sync_calls();
  }
  ASSERT_FALSE(calls.empty()) << "the first second's lines were not written to the disk";
  EXPECT_NE(calls[0].caller, std::this_thread::get_id()) << "the frame waited for the disk";
  int64_t first_sync_size = calls[0].size;
  // More frames while the disk is busy: they go on, and the next request waits its turn.
  for (int i = 0; i < 100; i++) {
    write_drive_log();
    advance_drive_log_clock(10);
  }
  EXPECT_EQ(disk_sync_calls().size(), 1u);
  hold_disk_syncs(false);
  // The teardown waits for the worker and leaves everything on the disk.
  close_drive_log();
  calls = disk_sync_calls();
  ASSERT_GE(calls.size(), 2u);
  std::string text = read_drive_log(work.dir);
  EXPECT_EQ(lines_of(text).size(), 202u);
  size_t header_and_101_lines = 0;
  for (int i = 0; i < 102; i++) header_and_101_lines = text.find("\r\n", header_and_101_lines) + 2;
  EXPECT_EQ(first_sync_size, int64_t(header_and_101_lines));
  EXPECT_EQ(calls.back().size, int64_t(text.size()));
  EXPECT_FALSE(LogFileFailed);
}

// A listener whose accept queue is full: connection requests get no answer.
struct SilentRecorder {
  PlatSocket listener = -1;
  int port = 0;
  std::vector<PlatSocket> waiting;
  SilentRecorder() {
    listener = plat_net_listen("127.0.0.1", 0, &port);
    for (int i = 0; i < 8; i++) {
      PlatSocket s = -1;
      if (plat_net_connect("127.0.0.1", port, 300, &s) != PLAT_CONNECT_OK) break;
      waiting.push_back(s);
    }
  }
  ~SilentRecorder() {
    for (PlatSocket s : waiting) plat_net_close(s);
    plat_net_close(listener);
  }
};

TEST_F(LogFixture, TheClockIsReadAfterTheConnectWaitedForTheRecorder) {
  SilentRecorder recorder;
  config(logging(recorder.port));
  int64_t before = plat_utc_ms_since_epoch();
  open_drive_log();
  int64_t after = plat_utc_ms_since_epoch();
  EXPECT_EQ(LogSocket, -1);
  EXPECT_GE(after - before, int64_t(LogConnectTimeoutMs) - 100) << "the connect waited";
  // The first frame's stamp is the time of that frame, not of the start of the wait.
  EXPECT_GE(LogClock, after - 50);
  EXPECT_LE(LogClock, after);
  EXPECT_NE(debug.text().find("no answer from 127.0.0.1:" + std::to_string(recorder.port) + " within 10 s"),
            std::string::npos);
}

TEST_F(LogFixture, FreeCameraWritesNoLinesWhileTheClockAdvances) {
  config("");
  ScriptedInput in("frame 3 keydown 0x01\n");
  open_drive_log();
  int64_t start = LogClock;
  FixedFrameMs = 10;
  FreeCameraOn = true;
  Running = true;
  run_main_loop();
  EXPECT_EQ(LogClock, start + 30);
  FreeCameraOn = false;
  plat_script_load_text("frame 1 keyup 0x01\nframe 2 keydown 0x01\n", "test", nullptr, 0);
  Running = true;
  run_main_loop();
  close_drive_log();
  std::vector<std::string> lines = lines_of(read_drive_log(work.dir));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(fields_of(lines[1])[0], std::to_string(start + 40));  // the stamps jump across the frozen stretch
  EXPECT_EQ(fields_of(lines[2])[0], std::to_string(start + 50));
}

}  // namespace
