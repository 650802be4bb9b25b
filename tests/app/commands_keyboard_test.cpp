// The keyboard commands through the real keyboard path of the sdl backend:
// SDL key and text events as the window system sends them for held and
// auto-repeated keys (offscreen, no display); and a drive on the sample world
// under Xvfb with keys typed by xdotool, read back from the drive log, the
// car file, the screenshots and the recorded input.
#include "app/commands.h"
#include "app/session.h"
#include "app/application.h"
#include "cars/car_params.h"
#include "platform/plat_backend.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"
#include "support/scripted_input.h"
#include "support/xvfb.h"
#include "vehicle/car_state.h"
#include "cars/car_spec.h"

#include "commands_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void push_key(SDL_Scancode scancode, bool down, bool repeat, const char* text) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = scancode;
  SDL_PushEvent(&e);
  if (!text) return;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, text);
  SDL_PushEvent(&e);
}

// Starts SDL's video on the offscreen driver without a display. The driver
// choice is not left in the environment, where the programs that later tests
// start under Xvfb would find it and open no X window.
bool offscreen_video() {
  const char* before = getenv("SDL_VIDEODRIVER");
  std::string kept = before ? before : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Video and the OpenGL library stay loaded for the whole test program:
  // unloading Mesa's driver leaves its allocations behind as leaks.
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  if (before) setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  else unsetenv("SDL_VIDEODRIVER");
  return ok;
}

TEST(CommandsKeyboard, AutoRepeatStepsOncePerRepeatAndAHeldFlagKeyActsOnce) {
  static bool video = offscreen_video();
  ASSERT_TRUE(video) << SDL_GetError();
  CarSpec spec{};
  spec.Masse = 1300.0f;
  CarCount = 1;
  ViewSlot = 0;
  Cars[0] = CarState{};
  Cars[0].spec = &spec;
  Cars[0].scale = 1.0f;
  Cars[0].body_mesh = -1;
  for (int32_t& m : Cars[0].wheel_mesh) m = -1;
  EditorOn = true;
  EditIndex = 10;  // Masse, 1 kg a step
  DebugTextOn = false;
  {
    ScriptedInput in("", PLAT_BACKEND_SDL);
    // Frame 1: '+' (numpad plus) and D go down, each typing its character.
    push_key(SDL_SCANCODE_KP_PLUS, true, false, "+");
    push_key(SDL_SCANCODE_D, true, false, "d");
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(spec.Masse, 1301.0f);
    EXPECT_TRUE(DebugTextOn);
    // Frame 2, a slow one: two repeats of '+', one of D.
    push_key(SDL_SCANCODE_KP_PLUS, true, true, "+");
    push_key(SDL_SCANCODE_D, true, true, "d");
    push_key(SDL_SCANCODE_KP_PLUS, true, true, "+");
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(spec.Masse, 1303.0f);
    EXPECT_TRUE(DebugTextOn) << "a held flag key acts once";
    // Frame 3: both held, no repeat.
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(spec.Masse, 1303.0f);
    EXPECT_TRUE(DebugTextOn);
    // Frame 4: released; frame 5: D again.
    push_key(SDL_SCANCODE_KP_PLUS, false, false, nullptr);
    push_key(SDL_SCANCODE_D, false, false, nullptr);
    in.poll(0.01f);
    handle_commands();
    push_key(SDL_SCANCODE_D, true, false, "d");
    in.poll(0.01f);
    handle_commands();
    EXPECT_FALSE(DebugTextOn);
    EXPECT_EQ(spec.Masse, 1303.0f);
  }
  EditorOn = false;
  DebugTextOn = false;
  CarCount = 0;
}

// ---- Under Xvfb ------------------------------------------------------------------

TEST(CommandsXvfb, KeysTypedOnTheRealKeyboardDriveTheCommands) {
  if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  const std::string self = self_path();
  ASSERT_FALSE(self.empty());
  TempDir dir;
  std::string out = dir.file("child.txt");
  // The child draws through Mesa, whose driver leaves allocations of an
  // unloaded module at exit that the leak checker cannot attribute: leaks are
  // not checked there (the headless drive tests check the program's own).
  // A drive whose keys never arrive would not end: the child gets 4 minutes.
  std::string command = std::string("env -u SDL_VIDEODRIVER DT_XVFB_CHILD=1 ASAN_OPTIONS=detect_leaks=0 ") + XvfbRun +
                        "timeout 240 '" + self + "' --gtest_filter=CommandsXvfbChild.* >'" + out + "' 2>&1";
  int status = std::system(command.c_str());
  std::string text = read_file_bytes(out);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
}

// What the recording of the drive says: each frame's duration, the log's
// clock at the start, and the frames at which keys went down (the first
// key-down of each press; auto-repeats are key-downs of a held key) and
// characters arrived.
struct Typed {
  long long utc = 0;
  std::vector<long long> frame_ms{0};  // by frame number
  std::vector<std::pair<int, unsigned>> presses;  // (frame, DirectInput code)
  std::vector<std::pair<int, unsigned>> chars;    // (frame, character)

  explicit Typed(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool held[256] = {};
    while (std::getline(in, line)) {
      unsigned frame = 0, code = 0;
      long long v = 0;
      char word[32] = "";
      if (std::sscanf(line.c_str(), "frame %u utc %lld", &frame, &v) == 2) utc = v;
      else if (std::sscanf(line.c_str(), "frame %u frametime %lld", &frame, &v) == 2) {
        if (frame_ms.size() <= frame) frame_ms.resize(frame + 1, 0);
        frame_ms[frame] = v;
      } else if (std::sscanf(line.c_str(), "frame %u %31s %i", &frame, word, &code) == 3 && code < 256) {
        if (std::strcmp(word, "keydown") == 0 && !held[code]) presses.push_back({int(frame), code});
        if (std::strcmp(word, "keydown") == 0) held[code] = true;
        if (std::strcmp(word, "keyup") == 0) held[code] = false;
        if (std::strcmp(word, "char") == 0) chars.push_back({int(frame), code});
      }
    }
  }
  // The drive log's clock in the line of frame n.
  long long time_of(int n) const {
    long long t = utc;
    for (int k = 1; k <= n && k < int(frame_ms.size()); k++) t += frame_ms[size_t(k)];
    return t;
  }
  std::vector<int> press_frames(unsigned code) const {
    std::vector<int> f;
    for (auto [frame, c] : presses)
      if (c == code) f.push_back(frame);
    return f;
  }
  std::vector<int> char_frames(unsigned c) const {
    std::vector<int> f;
    for (auto [frame, ch] : chars)
      if (ch == c) f.push_back(frame);
    return f;
  }
};

// Runs inside xvfb-run, started by the test above: the program in this
// process on the sdl backend recording its input, the keys typed by xdotool
// from another thread at a pace set by the drive log's growth. The checks
// find each key's frame in the recording and that frame's line in the log.
TEST(CommandsXvfbChild, Drive) {
  if (!getenv("DT_XVFB_CHILD")) GTEST_SKIP() << "runs under xvfb-run, started by CommandsXvfb";
  TempDir world;
  std::string error;
  ASSERT_TRUE(make_sample_world(world, &error)) << error;
  ASSERT_TRUE(set_setting(world, "Strecken.ini", "Strecke3", "0"));
  // A lead car, and the lane profile's lane 1 (-4.8 m) over the last 400 m.
  ASSERT_TRUE(set_setting(world, "Config.ini", "FuehrAuto", "1"));
  world.write("SpurProfile.txt", "0,4\r\n-400,1\r\n");
  const std::string car_file = read_file_bytes(world.file("Autos/kzl/kzl.txt"));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(world.path.c_str()), 0);

  char text[512];
  ASSERT_TRUE(plat_script_record_start("typed.txt", text, sizeof text)) << text;
  plat_set_backend(PLAT_BACKEND_SDL);
  plat_window_set_windowed(true);

  std::thread typist([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    auto lines = [&] { return drive_log_rows(world).size(); };
    // Lines reach the disk once per second of drive time: this waits for a
    // few more frames than k, never past the end of the typing time.
    auto frames = [&](size_t k) {
      size_t target = lines() + k;
      while (lines() < target && std::chrono::steady_clock::now() < end) pause(10);
    };
    auto type = [&](const char* keys) {
      std::system((std::string("xdotool ") + keys).c_str());
      frames(3);
    };
    // A flag key is read from the keyboard state at each frame's poll: held
    // for longer than the slowest frame (its auto-repeats change nothing).
    auto hold = [&](const char* key) {
      std::system((std::string("xdotool keydown ") + key).c_str());
      pause(1000);
      std::system((std::string("xdotool keyup ") + key).c_str());
    };
    frames(1);
    type("keydown Control_L");
    type("key KP_5");  // marker 15
    type("keyup Control_L");
    type("key n");
    type("key m");
    type("key m");
    type("key m");  // marker 3
    type("key n");  // marker 0
    type("key 3");  // 250 m before the end, in the lane of the lane profile
    type("key q key Next");
    std::system("xdotool keydown plus");  // held: auto-repeat
    pause(1200);
    std::system("xdotool keyup plus");
    frames(3);
    type("key s key q");  // the file written
    hold("p");
    frames(3);
    hold("p");
    frames(3);
    hold("r");  // back onto the centre line
    frames(3);
    hold("v");  // frozen for a second
    pause(1000);
    hold("v");
    frames(3);
    std::system("xdotool keydown Escape");
  });
  run_program(false);
  typist.join();
  std::system("xdotool keyup Escape");
  plat_script_record_stop();
  ASSERT_EQ(chdir(previous), 0);

  const std::vector<LogRow> rows = drive_log_rows(world);
  const Typed typed(read_file_bytes(world.file("typed.txt")));
  ASSERT_GT(rows.size(), 20u);
  // The line of frame n, or null for a frame without one (frozen).
  auto line = [&](int n) -> const LogRow* {
    long long t = typed.time_of(n);
    for (const LogRow& r : rows)
      if (r.time == t) return &r;
    return nullptr;
  };
  auto marker_at = [&](int n) { return line(n) ? line(n)->marker : -1; };

  // Ctrl + numpad 5 (DirectInput 0x4C), then n, m three times, n.
  const std::vector<int> kp5 = typed.press_frames(0x4C), m = typed.char_frames('m'), n = typed.char_frames('n');
  ASSERT_EQ(kp5.size(), 1u);
  ASSERT_EQ(m.size(), 3u);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(marker_at(kp5[0]), 15);
  EXPECT_EQ(marker_at(kp5[0] - 1), 0);
  EXPECT_EQ(marker_at(n[0]), 0);
  EXPECT_EQ(marker_at(m[2]), 3);
  EXPECT_EQ(marker_at(n[1]), 0);

  // '3' with section 3 at 0 m: 250 m before the end of the track, in lane 1,
  // the lead car AutoDist (20 m) ahead.
  const std::string trk = read_file_bytes(world.file("Scenarios/Vexar/Tracks/Vexar_01.trk"));
  int32_t points;
  std::memcpy(&points, trk.data(), 4);
  float last_dist;
  std::memcpy(&last_dist, trk.data() + 16 + size_t(points - 1) * 64 + 12, 4);
  const std::vector<int> three = typed.char_frames('3');
  ASSERT_EQ(three.size(), 1u);
  ASSERT_NE(line(three[0]), nullptr);
  const LogRow& jumped = *line(three[0]);
  EXPECT_GE(jumped.dist, last_dist * 0.1 - 250.0);
  EXPECT_LE(jumped.dist, last_dist * 0.1 - 250.0 + 4.5);
  EXPECT_NEAR(jumped.lateral, -4.8, 0.05);
  EXPECT_NEAR(jumped.gap, 20.0, 3.0);

  // The held '+': one step per character the keyboard repeated, then 's'
  // wrote the file with only that value changed.
  const size_t pluses = typed.char_frames('+').size();
  EXPECT_GT(pluses, 2u) << "the key repeated";
  size_t at = car_file.find("#REIF\r\n") + 7;
  size_t first = car_file.find(',', at) + 1, second = car_file.find(',', first);
  float rear = std::strtof(car_file.substr(first, second - first).c_str(), nullptr);
  for (size_t k = 0; k < pluses; k++) rear = rear + 1 * 0.01f;
  EXPECT_EQ(read_file_bytes(world.file("Autos/kzl/kzl.txt")),
            car_file.substr(0, first) + format_param_float(rear) + car_file.substr(second));

  // P twice: two screenshots.
  EXPECT_EQ(typed.press_frames(0x19).size(), 2u);
  for (const char* name : {"ScreenShots/ScrShot0001.BMP", "ScreenShots/ScrShot0002.BMP"})
    EXPECT_GT(read_file_bytes(world.file(name)).size(), 800u * 600u * 3u) << name;

  // R (0x13): from the lane onto the centre line, the car's origin at the
  // even point at or before its cursor (which follows the front axle, 1.3 m
  // ahead of the origin): at most a point and a bit back, never past the front axle.
  const std::vector<int> r = typed.press_frames(0x13);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(line(r[0]) && line(r[0] - 1));
  EXPECT_NEAR(line(r[0] - 1)->lateral, -4.8, 0.2);
  EXPECT_NEAR(line(r[0])->lateral, 0.0, 0.05);
  EXPECT_LE(line(r[0])->dist, line(r[0] - 1)->dist + 1.5);
  EXPECT_GE(line(r[0])->dist, line(r[0] - 1)->dist - 6.5);

  // V (0x2F) twice: no lines in between, and the clock ran on.
  const std::vector<int> v = typed.press_frames(0x2F);
  ASSERT_EQ(v.size(), 2u);
  for (int f = v[0]; f < v[1]; f++) EXPECT_EQ(line(f), nullptr) << "frame " << f << " is frozen";
  ASSERT_TRUE(line(v[0] - 1) && line(v[1]));
  EXPECT_GE(line(v[1])->time - line(v[0] - 1)->time, 900);
}

}  // namespace
