// The built program driving the sample world headless: the drive log and the
// record stream at the recorder, a recorded drive replayed, the controller
// listing; a full disk, a stop signal and a recorder that never answers.
#include "platform/plat_net.h"
#include "support/temp_dir.h"
#include "support/worldgen_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A fresh copy of the sample world to drive in.
struct World {
  TempDir dir;
  std::string path;
  World() {
    path = dir.file("w");
    std::filesystem::copy(sample_world(), path, std::filesystem::copy_options::recursive);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& text) const { dir.write("w/" + name, text); }
  void set_config(const std::string& from, const std::string& to) const {
    std::string c = read_file_bytes(file("Config.ini"));
    size_t at = c.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    c.replace(at, from.size(), to);
    write("Config.ini", c);
  }
  int run(const std::string& args, const std::string& output = "out.txt", const std::string& program = "drivetest") const {
    std::string command = "cd '" + path + "' && " + DT_BIN_DIR + "/" + program + " " + args + " >" + output + " 2>&1";
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::vector<std::string> logs() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(path))
      if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{6}_\d{6}\.txt)"))) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

std::vector<std::string> split(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i; (i = text.find(end, start)) != std::string::npos; start = i + end.size())
    lines.push_back(text.substr(start, i - start));
  return lines;
}

// The fields of one line: tab-separated (the drive log), or by separator.
std::vector<std::string> fields(const std::string& line, char separator = '\t') {
  std::vector<std::string> f;
  std::stringstream in(line);
  std::string s;
  while (std::getline(in, s, separator)) f.push_back(s);
  return f;
}

const char* const DriveScript =
    "frame 1 axis y 0\n"           // full accelerator
    "frame 100 keydown 0x2A\n"      // Left Shift: a gear up on release
    "frame 101 keyup 0x2A\n"
    "frame 120 char 7\n"
    "frame 150 axis x 16384\n"      // the wheel half left
    "frame 150 mouse 3 -4\n"
    "frame 200 axis y 65535\n"      // full brake
    "frame 300 keydown 0x01\n";

TEST(Drive, ARecordedHeadlessDriveReplaysToTheSameLog) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.write("s.txt", DriveScript);
  ASSERT_EQ(w.run("--headless --fixed-frame-ms 10 --script s.txt --record-script rec.txt"), 0)
      << read_file_bytes(w.file("out.txt"));
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::filesystem::rename(logs[0], w.file("original.log"));

  std::string rec = read_file_bytes(w.file("rec.txt"));
  for (const char* line : {"frame 1 frametime 10\n", "frame 1 axis y 0\n", "frame 100 keydown 0x2A\n",
                           "frame 101 keyup 0x2A\n", "frame 120 char 55\n", "frame 150 axis x 16384\n",
                           "frame 150 mouse 3 -4\n", "frame 300 frametime 10\nframe 300 keydown 0x01\n"})
    EXPECT_NE(rec.find(line), std::string::npos) << line;
  EXPECT_TRUE(std::regex_search(rec, std::regex("\nframe 0 utc \\d{13}\n"))) << rec.substr(0, 200);

  // Replayed without --fixed-frame-ms: the recorded durations drive the clock.
  ASSERT_EQ(w.run("--headless --script rec.txt"), 0) << read_file_bytes(w.file("out.txt"));
  logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::string original = read_file_bytes(w.file("original.log"));
  std::string replayed = read_file_bytes(logs[0]);
  EXPECT_EQ(split(original, "\r\n").size(), 301u);
  EXPECT_TRUE(original == replayed);
}

// A scripted drive whose virtual-key messages (numpad markers, with Ctrl
// held for + 10) are recorded with the rest of its input: the recording
// replays to the same log, markers included.
TEST(Drive, TheRecordingOfAScriptedDriveKeepsItsVirtualKeyMessages) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.write("s.txt",
          "frame 1 axis y 0\n"
          "frame 50 vkey 0x65\n"                                     // numpad 5: marker 5
          "frame 80 keydown 0x9D\nframe 81 vkey 0x65\nframe 82 keyup 0x9D\n"  // Right Ctrl + numpad 5: 15
          "frame 120 vkey 0x60\n"                                    // numpad 0: marker 0
          "frame 150 keydown 0x01\n");
  ASSERT_EQ(w.run("--headless --fixed-frame-ms 10 --script s.txt --record-script rec.txt"), 0)
      << read_file_bytes(w.file("out.txt"));
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::filesystem::rename(logs[0], w.file("original.log"));
  std::string rec = read_file_bytes(w.file("rec.txt"));
  for (const char* line : {"frame 50 vkey 0x65\n", "frame 81 vkey 0x65\n", "frame 120 vkey 0x60\n"})
    EXPECT_NE(rec.find(line), std::string::npos) << line;

  ASSERT_EQ(w.run("--headless --script rec.txt"), 0) << read_file_bytes(w.file("out.txt"));
  logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::string original = read_file_bytes(w.file("original.log"));
  std::vector<std::string> lines = split(original, "\r\n");
  ASSERT_EQ(lines.size(), 151u);
  const struct {
    int frame, marker;
  } markers[] = {{49, 0}, {50, 5}, {80, 5}, {81, 15}, {119, 15}, {120, 0}};
  for (const auto& m : markers) EXPECT_EQ(fields(lines[size_t(m.frame)])[6], std::to_string(m.marker)) << m.frame;
  EXPECT_TRUE(original == read_file_bytes(logs[0])) << "the replayed log differs";
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The wheel unplugged mid-drive with the accelerator down (the script's
// "unplug"), plugged back in 4 s later: one line each; while it is away the
// car coasts, the log goes on line by line and the arrows drive after F5;
// back, the pedal drives again. Both programs, each with its pedal axis.
TEST(Drive, AWheelUnpluggedMidDriveRestsAndDrivesAgainWhenPluggedBack) {
  ASSERT_FALSE(sample_world().empty());
  for (const char* program : {"drivetest", "drivetest_slider"}) {
    SCOPED_TRACE(program);
    const std::string pedal = std::string(program) == "drivetest" ? "y" : "slider";
    World w;
    w.set_config("Value=60", "Value=0");  // [MaxSpeed]: none
    w.write("s.txt", "frame 1 axis " + pedal + " 0\n"  // full accelerator
                     "frame 300 unplug\n"
                     "frame 500 keydown 0x3F\nframe 500 keydown 0xC8\n"  // F5: the arrows drive; Up
                     "frame 501 keyup 0x3F\nframe 600 keyup 0xC8\n"
                     "frame 600 keydown 0x3F\nframe 601 keyup 0x3F\n"  // F5: the wheel's turn again
                     "frame 700 plug\nframe 700 axis " + pedal + " 0\n"
                     "frame 900 keydown 0x01\n");
    ASSERT_EQ(w.run("--headless --fixed-frame-ms 10 --script s.txt --record-script rec.txt", "out.txt", program), 0)
        << read_file_bytes(w.file("out.txt"));
    const std::string out = read_file_bytes(w.file("out.txt"));
    EXPECT_EQ(count_of(out, "Game controller \"Scripted Wheel\" lost: no accelerator, no brake, steering centred"), 1u)
        << out;
    EXPECT_EQ(count_of(out, "Game controller \"Scripted Wheel\" is back\n"), 1u) << out;
    std::vector<std::string> logs = w.logs();
    ASSERT_EQ(logs.size(), 1u);
    std::vector<std::string> lines = split(read_file_bytes(logs[0]), "\r\n");
    ASSERT_EQ(lines.size(), 901u);
    std::vector<double> speed(901, 0.0);
    for (size_t f = 1; f <= 900; f++) {
      std::vector<std::string> now = fields(lines[f]);
      speed[f] = std::stod(now[3]);
      if (f > 1) {
        EXPECT_EQ(std::stoll(now[0]) - std::stoll(fields(lines[f - 1])[0]), 10) << "frame " << f;
      }
    }
    // Gaining while driven, losing (coasting) while nobody drives.
    const struct {
      int from, to;
      bool gains;
    } spans[] = {{250, 300, true}, {310, 500, false}, {520, 600, true}, {620, 700, false}, {720, 900, true}};
    for (const auto& sp : spans) {
      EXPECT_EQ(speed[size_t(sp.to)] > speed[size_t(sp.from)], sp.gains)
          << "frames " << sp.from << " ... " << sp.to << ": " << speed[size_t(sp.from)] << " -> " << speed[size_t(sp.to)];
    }

    // The recording keeps the wheel going and coming back: it replays to the same log.
    const std::string rec = read_file_bytes(w.file("rec.txt"));
    EXPECT_NE(rec.find("frame 300 unplug\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("frame 700 plug\n"), std::string::npos) << rec;
    std::filesystem::rename(logs[0], w.file("original.log"));
    ASSERT_EQ(w.run("--headless --script rec.txt", "replay.txt", program), 0) << read_file_bytes(w.file("replay.txt"));
    logs = w.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(read_file_bytes(w.file("original.log")) == read_file_bytes(logs[0])) << "the replayed log differs";
  }
}

// A scripted drive on the sample world with --ffb-log, frames of 10 ms: the
// wheel turned right at rest (the centring spring alone, fading in over the
// first second), then full accelerator straight, a slight right curve while
// the speed grows, more steering at the speed limit, straight again, left,
// the free camera for half a second, the wheel unplugged for a second and
// plugged back. The log holds one line per frame and the scripted wheel's
// recording device saw the same levels.
TEST(Drive, ForceFeedbackLogFollowsTheCarAndTheRecordingDeviceSawTheSameLevels) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.write("s.txt",
          "frame 1 axis x 40000\n"
          "frame 150 axis x 32768\nframe 150 axis y 0\n"
          "frame 300 axis x 34768\n"
          "frame 700 axis x 36768\n"
          "frame 900 axis x 32768\n"
          "frame 1050 axis x 30768\n"
          "frame 1200 keydown 0x2F\nframe 1201 keyup 0x2F\n"  // V: the free camera freezes the drive
          "frame 1250 keydown 0x2F\nframe 1251 keyup 0x2F\n"
          "frame 1350 unplug\n"
          "frame 1450 plug\nframe 1450 axis y 0\nframe 1450 axis x 30768\n"
          "frame 1650 keydown 0x01\n");
  const std::string env = "DRIVETEST_HAPTIC_LOG='" + w.file("haptic.csv") + "' ";
  std::string command = "cd '" + w.path + "' && " + env + DT_BIN_DIR +
                        "/drivetest --headless --fixed-frame-ms 10 --script s.txt --ffb-log ffb.csv >out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_file_bytes(w.file("out.txt"));
  const std::string out = read_file_bytes(w.file("out.txt"));
  EXPECT_EQ(count_of(out, "Force feedback: constant force on \"Scripted Wheel\""), 2u) << out;  // start, back
  EXPECT_NE(out.find("Force feedback: 0 of 1500 frames clipped (0.0 %)\n"), std::string::npos) << out;

  std::vector<std::string> lines = split(read_file_bytes(w.file("ffb.csv")), "\n");
  ASSERT_EQ(lines.size(), 1651u);
  EXPECT_EQ(lines[0], "time_ms,steer_deg,speed_kmh,torque_nm,level,clipped");
  struct Frame {
    double steer, speed, torque, level;
  };
  std::vector<Frame> f(1651);
  for (size_t k = 1; k <= 1650; k++) {
    std::vector<std::string> v = fields(lines[k], ',');
    ASSERT_EQ(v.size(), 6u) << lines[k];
    EXPECT_EQ(std::stoll(v[0]), int64_t(10 * k)) << lines[k];
    EXPECT_EQ(v[5], "0") << lines[k];
    f[k] = {std::stod(v[1]), std::stod(v[2]), std::stod(v[3]), std::stod(v[4])};
  }
  auto mean_torque = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t k = from; k < to; k++) sum += f[k].torque;
    return sum / double(to - from);
  };

  // The level is the torque at strength 50 % (full force at 10 N m) times the
  // fade: in over 100 frames from the start, after the free camera and after
  // the wheel is back; none while frozen or unplugged.
  for (size_t k = 1; k <= 1650; k++) {
    double fade = 1.0;
    if ((k >= 1200 && k < 1250) || (k >= 1350 && k < 1450)) fade = 0.0;
    else if (k < 100) fade = double(k) / 100.0;
    else if (k >= 1250 && k < 1350) fade = std::min(1.0, double(k - 1249) / 100.0);
    else if (k >= 1450) fade = std::min(1.0, double(k - 1449) / 100.0);
    EXPECT_NEAR(f[k].level, f[k].torque / 10.0 * fade, 2e-4) << lines[k];
    if (fade == 0.0) {
      EXPECT_EQ(f[k].level, 0.0) << lines[k];
    }
  }
  // At rest, steered right: the centring spring alone, against the steering.
  for (size_t k = 20; k < 150; k++) {
    EXPECT_GT(f[k].steer, 5.0) << lines[k];
    EXPECT_NEAR(f[k].torque, mean_torque(20, 150), 0.01) << lines[k];
  }
  EXPECT_LT(mean_torque(20, 150), -0.2);
  // Straight ahead: no torque.
  for (size_t k = 170; k < 300; k++) EXPECT_EQ(f[k].torque, 0.0) << lines[k];
  for (size_t k = 1000; k < 1050; k++) EXPECT_NEAR(f[k].torque, 0.0, 0.05) << lines[k];
  // The slight right curve: against the steering, heavier as the speed grows.
  const struct {
    size_t from, to;
  } faster[] = {{320, 400}, {500, 560}, {620, 700}};
  double previous = 0.0;
  for (const auto& span : faster) {
    const double t = mean_torque(span.from, span.to);
    EXPECT_LT(t, previous) << "frames " << span.from << " ... " << span.to;
    EXPECT_GT(f[span.to].speed, f[span.from].speed - 0.5);
    EXPECT_GT(f[span.from].steer, 0.5);
    previous = t;
  }
  EXPECT_GT(f[620].speed, f[320].speed + 20.0);
  // More steering at the same speed: heavier still.
  EXPECT_LT(mean_torque(750, 900), 1.5 * mean_torque(620, 700));
  EXPECT_NEAR(f[750].speed, f[650].speed, 1.0);
  // Left: the torque turns to the right.
  for (size_t k = 1080; k < 1200; k++) {
    EXPECT_LT(f[k].steer, -0.5) << lines[k];
    EXPECT_GT(f[k].torque, 0.5) << lines[k];
  }

  // The recording device: one constant force of 100 ms per frame the wheel
  // was there, with the level logged; closed from the unplugging frame until
  // the plugging frame; stopped at the end.
  std::vector<std::string> sent = split(read_file_bytes(w.file("haptic.csv")), "\n");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], "time_ms,effect,level,damper,length_ms");
  std::vector<std::string> events;
  size_t constants = 0;
  for (size_t i = 1; i < sent.size(); i++) {
    std::vector<std::string> v = fields(sent[i], ',');
    ASSERT_EQ(v.size(), 5u) << sent[i];
    if (v[1] != "constant") {
      events.push_back(v[0] + " " + v[1]);
      continue;
    }
    const size_t k = size_t(std::stoll(v[0]) / 10);
    ASSERT_TRUE(k >= 1 && k <= 1650) << sent[i];
    EXPECT_FALSE(k >= 1350 && k < 1450) << sent[i];
    EXPECT_NEAR(std::stod(v[2]), f[k].level, 1.5e-4) << sent[i] << " / " << lines[k];
    EXPECT_EQ(v[4], "100") << sent[i];
    constants++;
  }
  EXPECT_EQ(constants, 1550u);
  const std::vector<std::string> expected = {"0 open",      "0 autocentre",      "13500 close", "14500 open",
                                             "14500 autocentre", "16500 stop", "16500 close"};
  EXPECT_EQ(events, expected);
}

// Bad [ForceFeedback] values and an --ffb-log that cannot be written: one
// line each, and the drive runs to its end with its log.
TEST(Drive, BadForceFeedbackSettingsGiveOneLineEachAndTheDriveRuns) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.write("Config.ini", read_file_bytes(w.file("Config.ini")) +
                            "\r\n[ForceFeedback]\r\nEnable=2\r\nStrength=abc\r\nMinForce=-1\r\nDamper=1e9\r\n");
  w.write("s.txt", "frame 1 axis y 0\nframe 1 axis x 40000\n");
  ASSERT_EQ(w.run("--headless --fixed-frame-ms 10 --script s.txt --frames 100 --ffb-log no/such/folder/f.csv"), 0)
      << read_file_bytes(w.file("out.txt"));
  const std::string out = read_file_bytes(w.file("out.txt"));
  for (const char* line : {"Config.ini: [ForceFeedback] Enable=2 is out of range (0 ... 1), 1 used instead\n",
                           "Config.ini: [ForceFeedback] Strength=abc is not a number, 50 used instead\n",
                           "Config.ini: [ForceFeedback] MinForce=-1 is out of range (0 ... 50), 0 used instead\n",
                           "Config.ini: [ForceFeedback] Damper=1e9 is out of range (0 ... 300), 300 used instead\n",
                           "Force-feedback log \"no/such/folder/f.csv\" cannot be written: No such file or directory\n",
                           "Force feedback: 0 of 100 frames clipped (0.0 %)\n"})
    EXPECT_EQ(count_of(out, line), 1u) << line << out;
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(split(read_file_bytes(logs[0]), "\r\n").size(), 101u);
}

int free_port() {
  int port = 0;
  PlatSocket s = plat_net_listen("127.0.0.1", 0, &port);
  plat_net_close(s);
  return port;
}

// Drives with the script, the record stream going to driverec on loopback;
// the recorder's output lines.
std::vector<std::string> drive_with_recorder(const World& w, const std::string& script) {
  w.write("s.txt", script);
  int port = free_port();
  w.set_config("Port=0", "Port=" + std::to_string(port));
  int recorder_status = -1;
  std::thread recorder([&] {
    std::string command = "cd '" + w.path + "' && timeout 120 " + DT_BIN_DIR + "/tools/driverec " +
                          std::to_string(port) + " records.txt 2>driverec.txt";
    recorder_status = std::system(command.c_str());
  });
  // The drive starts when the recorder says it waits.
  for (int i = 0; i < 500 && read_file_bytes(w.file("driverec.txt")).find("waiting") == std::string::npos; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int status = w.run("--headless --fixed-frame-ms 10 --script s.txt");
  recorder.join();
  EXPECT_EQ(status, 0) << read_file_bytes(w.file("out.txt"));
  EXPECT_EQ(WEXITSTATUS(recorder_status), 0) << read_file_bytes(w.file("driverec.txt"));
  return split(read_file_bytes(w.file("records.txt")), "\n");
}

TEST(Drive, EveryRecordArrivesIntactAtTheRecorder) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  std::vector<std::string> records = drive_with_recorder(w, DriveScript);
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::vector<std::string> lines = split(read_file_bytes(logs[0]), "\r\n");
  ASSERT_EQ(lines.size(), 301u);
  ASSERT_EQ(records.size(), 300u);
  for (size_t i = 0; i < records.size(); i++) {
    std::vector<std::string> r = fields(records[i]), f = fields(lines[i + 1]);
    ASSERT_EQ(r.size(), 9u) << records[i];
    ASSERT_EQ(f.size(), 7u) << lines[i + 1];
    for (int k = 0; k < 7; k++) EXPECT_EQ(r[k], f[k]) << i;
  }
  EXPECT_NE(read_file_bytes(w.file("driverec.txt")).find("300 records, 0 malformed"), std::string::npos);
}

TEST(Drive, ListControllersShowsTheDevicesAndTheWheelsRawAxes) {
  TempDir dir;
  dir.write("s.txt", "frame 0 axis x 1234\nframe 0 axis y 65535\n");
  std::string command = "cd '" + dir.path.string() + "' && " + DT_BIN_DIR +
                        "/drivetest --headless --list-controllers --script s.txt </dev/null >out.txt 2>&1";
  int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::string out = read_file_bytes(dir.file("out.txt"));
  EXPECT_NE(out.find("#0: Mouse (Mouse), mouse, 0 axes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("#1: Keyboard (Keyboard), keyboard, 0 axes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("#2: Scripted Wheel (Scripted Wheel), wheel, 8 axes, force feedback: constant force, spring, damper, gain, autocentre\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Wheel: #2 Scripted Wheel."), std::string::npos) << out;
  EXPECT_NE(out.find("\rX  1234  Y 65535  Z 32768  Rx 32768  Ry 32768  Rz 32768  S1 32768  S2 32768"), std::string::npos)
      << out;
}

// The listing follows devices as they go and come: the scripted wheel
// unplugged, then plugged in again, each time a new list with the wheel
// chosen anew. Escape arrives on standard input after a second.
TEST(Drive, ListControllersShowsDevicesAsTheyGoAndCome) {
  TempDir dir;
  dir.write("s.txt", "frame 0 axis x 1234\nframe 5 unplug\nframe 10 plug\n");
  std::string command = "cd '" + dir.path.string() + "' && (sleep 1; printf '\\033') | " + DT_BIN_DIR +
                        "/drivetest --headless --list-controllers --script s.txt >out.txt 2>&1";
  int raw = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  std::string out = read_file_bytes(dir.file("out.txt"));
  const std::string wheel =
      "#2: Scripted Wheel (Scripted Wheel), wheel, 8 axes, force feedback: constant force, spring, damper, gain, autocentre\nWheel: #2 Scripted Wheel.";
  size_t first = out.find(wheel);
  size_t gone = out.find("\nDevices changed:\n#0: Mouse (Mouse), mouse, 0 axes\n#1: Keyboard (Keyboard), keyboard, 0 axes\n"
                         "No wheel: ", first);
  size_t back = out.find("\nDevices changed:\n#0: Mouse", gone + 1);
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(gone, std::string::npos) << out;
  ASSERT_NE(back, std::string::npos) << out;
  EXPECT_NE(out.find(wheel, back), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Devices changed:"), 2u) << out;
}

}  // namespace

namespace {

struct Sample {
  double xpos, speed;
  int gear;
};

std::vector<Sample> samples(const std::vector<std::string>& records) {
  std::vector<Sample> out;
  for (const std::string& r : records) {
    std::vector<std::string> f = fields(r);
    if (f.size() == 9) out.push_back({std::stod(f[1]), std::stod(f[3]), std::stoi(f[8])});
  }
  return out;
}

// 20 s of full accelerator with the wheel straight, then full brake.
TEST(Drive, FullThrottleGoesPast100KmhThroughTheGearsAndTheBrakeStopsTheCar) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.set_config("Value=60", "Value=0");  // [MaxSpeed]: no speed limit
  std::vector<Sample> s = samples(drive_with_recorder(w, "frame 1 axis y 0\nframe 2001 axis y 65535\nframe 3500 keydown 0x01\n"));
  ASSERT_EQ(s.size(), 3500u);
  double top = 0, biggest_step = 0;
  std::vector<int> gears = {s[0].gear};
  for (size_t i = 1; i < 2000; i++) {
    top = std::max(top, s[i].speed);
    biggest_step = std::max(biggest_step, std::fabs(s[i].speed - s[i - 1].speed));
    if (s[i].gear != gears.back()) gears.push_back(s[i].gear);
  }
  EXPECT_GT(s[1999].speed, 100.0);
  EXPECT_GE(s[1999].speed, top - 1.0) << "still at its fastest after 20 s";
  EXPECT_LT(biggest_step, 2.0) << "no jumps: a 10 ms frame changes the speed by less than 2 km/h";
  ASSERT_GE(gears.size(), 3u) << "gear changes in the record's gear field";
  for (size_t i = 1; i < gears.size(); i++) EXPECT_EQ(gears[i], gears[i - 1] + 1) << "up through the gears";
  EXPECT_LT(std::fabs(s[1999].xpos), 2.0) << "the straight wheel keeps the car near the centre line";
  EXPECT_EQ(s.back().speed, 0.0) << "braking brings it to a stop";
}

// Drive time from the first line (every car held) until the speed passes
// 100 km/h, between the two lines around it; -1 when it never does.
double time_to_100(const std::vector<std::string>& lines) {
  const double start = std::stod(fields(lines[1])[0]);
  for (size_t i = 2; i < lines.size(); i++) {
    const double v0 = std::stod(fields(lines[i - 1])[3]), v1 = std::stod(fields(lines[i])[3]);
    if (v1 < 100.0) continue;
    const double t0 = std::stod(fields(lines[i - 1])[0]), t1 = std::stod(fields(lines[i])[0]);
    return (t0 + (t1 - t0) * (100.0 - v0) / (v1 - v0) - start) * 0.001;
  }
  return -1.0;
}

// Slow frames up to a second drive as 10 ms frames do: the car reaches
// 100 km/h in the same drive time, and nothing is said. Frames of 2 s are
// cut to 1 s: the car falls behind the clock, and one line says so.
TEST(Drive, SlowFramesDriveAsFastFramesAndStallsAreCutWithOneLine) {
  ASSERT_FALSE(sample_world().empty());
  double base = 0.0;
  for (int ms : {10, 300, 500, 1000, 2000}) {
    SCOPED_TRACE(std::to_string(ms) + " ms frames");
    World w;
    w.set_config("Value=60", "Value=0");  // [MaxSpeed]: no speed limit
    w.write("s.txt", "frame 1 axis y 0\n");
    const int frames = (ms > 1000 ? 40000 : 16000) / ms;  // 16 s of drive time; 40 s at half speed
    ASSERT_EQ(w.run("--headless --fixed-frame-ms " + std::to_string(ms) + " --frames " + std::to_string(frames) +
                    " --script s.txt"),
              0)
        << read_file_bytes(w.file("out.txt"));
    const std::string out = read_file_bytes(w.file("out.txt"));
    std::vector<std::string> logs = w.logs();
    ASSERT_EQ(logs.size(), 1u);
    const double t = time_to_100(split(read_file_bytes(logs[0]), "\r\n"));
    std::printf("%d ms frames: 100 km/h after %.2f s\n", ms, t);
    if (ms == 10) {
      base = t;
      ASSERT_GT(base, 0.0);
    }
    if (ms <= 1000) {
      EXPECT_NEAR(t, base, 0.05 * base);
      EXPECT_EQ(out.find("were cut to"), std::string::npos) << out;
    } else {
      EXPECT_GT(t, 1.5 * base) << "the simulation ran at half the clock's speed";
      EXPECT_EQ(count_of(out, "Frames up to 2000 ms were cut to 1000 ms: the simulation ran slower than real time (" +
                                  std::to_string(frames - 1) + " frames, " + std::to_string(frames - 1) +
                                  ".0 s not simulated)\n"),
                1u)
          << out;
    }
  }
}

// Xpos is the offset from the centre line, positive to the right (in the
// direction of travel): turning the wheel left makes it smaller.
TEST(Drive, SteeringLeftMovesXposToTheLeftNegative) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  w.set_config("Value=60", "Value=0");  // [MaxSpeed]: no speed limit
  std::vector<Sample> s = samples(
      drive_with_recorder(w, "frame 1 axis y 0\nframe 500 axis x 28000\nframe 600 axis x 32768\nframe 700 keydown 0x01\n"));
  ASSERT_EQ(s.size(), 700u);
  EXPECT_LT(std::fabs(s[498].xpos), 0.5);
  EXPECT_LT(s[699].xpos, s[498].xpos - 1.0);
}

}  // namespace

// What the recording path does when something goes wrong, seen from outside:
// the debug output, the exit status, the log file and the recorder's bytes.
namespace {

// A recorder on loopback in this process: takes one connection and keeps
// every byte until the simulator closes the stream.
struct LoopbackRecorder {
  PlatSocket listener = -1;
  int port = 0;
  std::string received;
  std::thread reader;
  LoopbackRecorder() {
    listener = plat_net_listen("127.0.0.1", 0, &port);
    reader = std::thread([this] {
      PlatSocket peer = plat_net_accept(listener);
      char buffer[65536];
      long n;
      while ((n = plat_net_recv(peer, buffer, sizeof buffer)) > 0) received.append(buffer, size_t(n));
      plat_net_close(peer);
    });
  }
  // Records of the ended stream, each ending in a line feed and a zero byte.
  std::vector<std::string> records() {
    if (reader.joinable()) reader.join();
    return split(received, std::string("\n") + '\0');
  }
  ~LoopbackRecorder() {
    if (reader.joinable()) {
      // No connection came: wake the accept.
      PlatSocket s = -1;
      plat_net_connect("127.0.0.1", port, 1000, &s);
      plat_net_close(s);
      reader.join();
    }
    plat_net_close(listener);
  }
};

// The drive log names of the next seconds of local time, each made a link to
// /dev/full: the file opens, and its first write to the system fails.
void fill_log_names_with_full_disks(const World& w, int seconds) {
  time_t now = time(nullptr);
  for (int k = -1; k <= seconds; k++) {
    time_t t = now + k;
    tm local;
    localtime_r(&t, &local);
    char name[64];
    strftime(name, sizeof name, "%y%m%d_%H%M%S.txt", &local);
    symlink("/dev/full", w.file(name).c_str());
  }
}

TEST(DriveLogProgram, AFullDiskEndsWithStatus3AndOneLineWhileTheStreamGoesOut) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  LoopbackRecorder recorder;
  w.set_config("Port=0", "Port=" + std::to_string(recorder.port));
  fill_log_names_with_full_disks(w, 20);
  EXPECT_EQ(w.run("--headless --fixed-frame-ms 10 --frames 300"), 3) << read_file_bytes(w.file("out.txt"));
  EXPECT_EQ(recorder.records().size(), 300u);
  std::string out = read_file_bytes(w.file("out.txt"));
  std::smatch m;
  EXPECT_TRUE(std::regex_search(out, m, std::regex(R"(Drive log "\d{6}_\d{6}\.txt": cannot write: No space left on device; the drive goes on without the file\n)")))
      << out;
  EXPECT_EQ(out.find("Drive log", size_t(m.position(0)) + 1), std::string::npos) << "one line only";
  EXPECT_NE(out.find("Exiting..."), std::string::npos) << "the program shut down as usual";
}

// A disk that fills during the drive: the program runs with a file size
// limit, which stops a write where it is reached as a full disk does, inside a
// line. The log keeps its whole lines and ends in CR LF; one line, status 3.
TEST(DriveLogProgram, ADiskThatFillsMidDriveLeavesTheLogAtItsLastWholeLine) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  ASSERT_EQ(w.run("--headless --fixed-frame-ms 10 --frames 2"), 0) << "the textures packed before the disk is small";
  for (const std::string& log : w.logs()) std::filesystem::remove(log);
  const int limit_blocks = 40;  // 20480 bytes, some 500 lines
  const std::string command = "cd '" + w.path + "' && ( trap '' XFSZ; ulimit -f " + std::to_string(limit_blocks) +
                              "; " + DT_BIN_DIR + "/drivetest --headless --fixed-frame-ms 10 --frames 1000 2>&1;"
                              " echo $? >status.txt ) | cat >out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string out = read_file_bytes(w.file("out.txt"));
  EXPECT_EQ(read_file_bytes(w.file("status.txt")), "3\n") << out;
  EXPECT_NE(out.find("Exiting..."), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Drive log \""), 1u) << out;
  EXPECT_NE(out.find(": cannot write: File too large; the drive goes on without the file\n"), std::string::npos) << out;
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = read_file_bytes(logs[0]);
  ASSERT_GT(text.size(), 20480u - 100u);
  EXPECT_LE(text.size(), 20480u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> lines = split(text, "\r\n");
  for (size_t i = 1; i < lines.size(); i++) EXPECT_EQ(fields(lines[i]).size(), 7u) << "line " << i << ": " << lines[i];
}

TEST(DriveLogProgram, AStopSignalEndsTheDriveCleanly) {
  ASSERT_FALSE(sample_world().empty());
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    World w;
    LoopbackRecorder recorder;
    w.set_config("Port=0", "Port=" + std::to_string(recorder.port));
    // The scripted wheel, turned, has a recording device with force feedback.
    w.write("s.txt", "frame 1 axis x 40000\n");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string command = "cd '" + w.path + "' && DRIVETEST_HAPTIC_LOG=haptic.csv exec " + DT_BIN_DIR +
                            "/drivetest --headless --fixed-frame-ms 10 --frames 100000000 --script s.txt >out.txt 2>&1";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Stop it while it drives: once its log has a few seconds of lines.
    for (int i = 0; i < 3000; i++) {
      std::vector<std::string> logs = w.logs();
      if (!logs.empty() && read_file_bytes(logs[0]).size() > 20000) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, signal_number);
    int raw = 0;
    waitpid(pid, &raw, 0);
    std::string out = read_file_bytes(w.file("out.txt"));
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself\n" << out;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
    EXPECT_NE(out.find("Stop signal " + std::to_string(signal_number) + " (" + strsignal(signal_number) +
                       "): the drive ends after this frame\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Exiting..."), std::string::npos) << out;

    // The log ends with a whole line, and the recorder has every line's record.
    std::vector<std::string> logs = w.logs();
    ASSERT_EQ(logs.size(), 1u);
    std::string text = read_file_bytes(logs[0]);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = split(text, "\r\n");
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(fields(lines.back()).size(), 7u) << lines.back();
    std::vector<std::string> records = recorder.records();
    ASSERT_EQ(records.size(), lines.size() - 1);
    EXPECT_EQ(fields(records.back())[0], fields(lines.back())[0]);
    // The wheel's force was stopped and its device closed.
    std::string haptic = read_file_bytes(w.file("haptic.csv"));
    EXPECT_NE(haptic.find(",constant,-0.0"), std::string::npos) << haptic.substr(0, 300);
    ASSERT_GT(haptic.size(), 80u);
    EXPECT_TRUE(std::regex_search(haptic.substr(haptic.size() - 80), std::regex(",stop,[^\n]*\n[0-9]+,close,[^\n]*\n$")))
        << haptic.substr(haptic.size() - 80);
  }
}

TEST(DriveLogProgram, AfterARecorderThatNeverAnswersTheTimeStampsAreTheWallClock) {
  ASSERT_FALSE(sample_world().empty());
  World w;
  // A listener whose accept queue is full: the connect waits its 10 s.
  int port = 0;
  PlatSocket listener = plat_net_listen("127.0.0.1", 0, &port);
  std::vector<PlatSocket> waiting;
  for (int i = 0; i < 8; i++) {
    PlatSocket s = -1;
    if (plat_net_connect("127.0.0.1", port, 300, &s) != PLAT_CONNECT_OK) break;
    waiting.push_back(s);
  }
  w.set_config("Port=0", "Port=" + std::to_string(port));
  auto utc_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  int64_t started = utc_ms();
  // Real frames, so the stamps must follow the wall clock frame by frame.
  w.write("s.txt", "frame 200 keydown 0x01\n");
  EXPECT_EQ(w.run("--headless --script s.txt"), 0) << read_file_bytes(w.file("out.txt"));
  int64_t ended = utc_ms();
  for (PlatSocket s : waiting) plat_net_close(s);
  plat_net_close(listener);

  std::string out = read_file_bytes(w.file("out.txt"));
  EXPECT_NE(out.find("no answer from 127.0.0.1:" + std::to_string(port) + " within 10 s"), std::string::npos) << out;
  std::vector<std::string> logs = w.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::vector<std::string> lines = split(read_file_bytes(logs[0]), "\r\n");
  ASSERT_EQ(lines.size(), 201u);
  int64_t first = std::stoll(fields(lines[1])[0]), last = std::stoll(fields(lines.back())[0]);
  EXPECT_GE(first, started + 10000) << "the first frame came after the 10 s wait";
  EXPECT_LE(last, ended);
}

}  // namespace
