// The built program end to end: start-up and shut-down debug lines in an
// empty working directory (headless, and windowed under Xvfb), option and
// script errors; and the main loop on a real X window, where only Escape
// ends the drive.
#include "app/session.h"
#include "platform/sdl/sdl_window.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProgramRun {
  int status;
  std::vector<std::string> lines;  // stdout and stderr: the debug output and any usage message
  std::string text;
};

// Runs a shell command in dir with its output captured. Leaks inside system
// libraries that the sdl backend loads are not ours to report.
ProgramRun run_in(const TempDir& dir, const std::string& command) {
  std::string err = dir.file("output.txt");
  std::string full = "cd '" + dir.path.string() + "' && LSAN_OPTIONS=suppressions=" DT_SOURCE_DIR
                     "/tests/support/lsan_third_party.supp:print_suppressions=0 " + command + " >'" + err + "' 2>&1";
  int raw = std::system(full.c_str());
  ProgramRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.text = read_file_bytes(err);
  std::istringstream in(r.text);
  std::string line;
  while (std::getline(in, line)) r.lines.push_back(line);
  return r;
}

std::string program() { return std::string(DT_BIN_DIR) + "/drivetest"; }

bool is_memory_line(const std::string& s) {
  static const std::regex re(R"(--- Memory: Used -?\d+\.\d\d Mb Free -?\d+\.\d\d Mb Last -?\d+\.\d\d Mb)");
  return std::regex_match(s, re);
}

size_t index_of(const std::vector<std::string>& lines, const std::string& s) {
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i] == s) return i;
  return lines.size();
}

// The start-up and shut-down lines of a run with no cars: memory totals,
// sound, controllers with their device lines, then the shut-down.
void expect_start_and_shut_down(const ProgramRun& r, const std::vector<std::string>& devices) {
  ASSERT_EQ(r.status, 0) << r.text;
  const std::vector<std::string>& L = r.lines;
  ASSERT_GE(L.size(), 4u) << r.text;
  EXPECT_EQ(L[0], "---------------");
  EXPECT_TRUE(std::regex_match(L[1], std::regex(R"(Total memory: \d+\.\d\d Mb)"))) << L[1];
  EXPECT_TRUE(std::regex_match(L[2], std::regex(R"(Free memory: \d+\.\d\d Mb)"))) << L[2];
  EXPECT_TRUE(std::regex_match(L[3], std::regex(R"(Used memory: \d+\.\d\d Mb)"))) << L[3];

  size_t sound = index_of(L, "DirectSound..."), controller = index_of(L, "Controller..."),
         exiting = index_of(L, "Exiting...");
  ASSERT_LT(sound, controller) << r.text;
  ASSERT_LT(controller, exiting) << r.text;
  ASSERT_LT(exiting, L.size()) << r.text;
  EXPECT_TRUE(is_memory_line(L[controller - 1])) << "sound set-up ends with a memory line";

  // Controller set-up prints exactly the device lines, then a memory line.
  ASSERT_LT(controller + devices.size() + 1, L.size());
  for (size_t i = 0; i < devices.size(); i++) EXPECT_EQ(L[controller + 1 + i], devices[i]);
  EXPECT_TRUE(is_memory_line(L[controller + 1 + devices.size()])) << L[controller + 1 + devices.size()];

  // Shut-down: a memory line after "Exiting...", and one at the very end.
  ASSERT_LT(exiting + 1, L.size());
  EXPECT_TRUE(is_memory_line(L[exiting + 1]));
  EXPECT_TRUE(is_memory_line(L.back()));
  EXPECT_GE(L.size() - exiting, 3u);
  EXPECT_EQ(r.text.find("Loading Cockpit"), std::string::npos) << "no session without cars";
}

const std::vector<std::string> KeyboardAndMouse = {"DiDevice #0: Mouse (Mouse)", "DiDevice #1: Keyboard (Keyboard)"};

TEST(Program, HeadlessStartUpAndShutDownInAnEmptyFolder) {
  TempDir dir;
  dir.write("s.txt", "frame 1 keydown 0x01\n");
  ProgramRun r = run_in(dir, program() + " --headless --fixed-frame-ms 10 --script s.txt");
  expect_start_and_shut_down(r, KeyboardAndMouse);
}

TEST(Program, AScriptThatMovesControllerAxesBringsTheScriptedWheel) {
  TempDir dir;
  dir.write("s.txt", "# wheel\nms 0 axis x 32768\nframe 1 keydown 0x01\n");
  ProgramRun r = run_in(dir, program() + " --headless --fixed-frame-ms 10 --script s.txt");
  std::vector<std::string> devices = KeyboardAndMouse;
  devices.push_back("DiDevice #2: Scripted Wheel (Scripted Wheel)");
  expect_start_and_shut_down(r, devices);
}

TEST(Program, ABadScriptLineStopsTheProgramBeforeItStarts) {
  TempDir dir;
  dir.write("s.txt", "frame 1 keydown 0x01\nframe 2 jump\n");
  ProgramRun r = run_in(dir, program() + " --headless --script s.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.text.find("s.txt:2: unknown event \"jump\""), std::string::npos) << r.text;
  EXPECT_EQ(r.text.find("---------------"), std::string::npos) << r.text;
}

TEST(Program, BadOptionsStopTheProgramWithUsage) {
  TempDir dir;
  const char* bad[] = {"--fullscreen", "--fixed-frame-ms 0", "--fixed-frame-ms ten", "--script", "--fixed-frame-ms 60001",
                       "--frames 0", "--frames", "--frames 12x", "--frames 4294967296"};
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    ProgramRun r = run_in(dir, program() + " --headless " + args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.text.find("usage: drivetest"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("---------------"), std::string::npos);
  }
}

// A headless drive must have an end: without a script and without --frames
// the program refuses to start, with one line saying why.
TEST(Program, HeadlessWithoutScriptOrFramesRefusesToStart) {
  TempDir dir;
  for (const char* args : {"--headless", "--headless --fixed-frame-ms 10"}) {
    SCOPED_TRACE(args);
    ProgramRun r = run_in(dir, program() + " " + args);
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.lines.size(), 1u) << r.text;
    EXPECT_NE(r.lines[0].find("--headless needs --script FILE or --frames N"), std::string::npos) << r.text;
  }
}

// A headless script that never presses Escape, without --frames, is named in
// a warning line before anything starts; --frames or an Escape silence it.
TEST(Program, AHeadlessScriptWithoutEscapeWarnsAtStart) {
  TempDir dir;
  dir.write("noesc.txt", "frame 1 keydown 0xC8\nframe 9 keyup 0x01\n");
  dir.write("esc.txt", "frame 1 keydown 0x01\n");
  const struct {
    const char* args;
    bool warns;
  } cases[] = {
      {" --headless --script noesc.txt", true},
      {" --headless --script noesc.txt --frames 5", false},
      {" --headless --script esc.txt", false},
      {" --headless --frames 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProgramRun r = run_in(dir, program() + c.args);
    EXPECT_EQ(r.status, 0) << r.text;  // no cars here: the program ends without a drive
    ASSERT_FALSE(r.lines.empty());
    const std::string warning = "warning: noesc.txt never presses Escape (keydown 0x01) and --frames is not given";
    EXPECT_EQ(r.lines[0].find(warning) != std::string::npos, c.warns) << r.text;
    EXPECT_EQ(r.text.find("warning"), c.warns ? r.text.find(warning) : std::string::npos) << r.text;
  }
}

// Resolutions the device refuses end the program with a line naming the
// resolution and a non-zero exit status; none of them is undefined behaviour
// on the way (the margins of -2147483648 - 4).
TEST(Program, ARefusedResolutionIsNamedAndEndsWithAFailureStatus) {
  const struct {
    const char* xres;
    int shown;  // the value as read
    bool refused;
  } cases[] = {
      {"-2147483648", -2147483647 - 1, true}, {"2147483648", -2147483647 - 1, true},  // wraps as the platform reads it
      {"0", 0, true}, {"-1", -1, true}, {"65536", 65536, true}, {"1024", 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xres);
    TempDir dir;
    dir.write("Config.ini", std::string("[Resolution]\r\nXres=") + c.xres + "\r\nYres=600\r\n");
    ProgramRun r = run_in(dir, program() + " --headless --frames 1");
    const std::string shown = std::to_string(c.shown);
    EXPECT_NE(index_of(r.lines, "Xres: " + shown + " Yres: 600 60Hz 4:3"), r.lines.size()) << r.text;
    const std::string refusal = "Resolution " + shown + " x 600 refused by the device !";
    EXPECT_EQ(index_of(r.lines, refusal) < r.lines.size(), c.refused) << r.text;
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << r.text;
      EXPECT_EQ(r.lines.back(), refusal) << "the refusal is the last line";
    } else {
      EXPECT_EQ(r.status, 0) << r.text;
    }
    EXPECT_EQ(r.text.find("runtime error"), std::string::npos) << r.text;
  }
}

// In the sample world a headless drive with --frames and no script ends after
// its frames with the usual teardown.
TEST(Program, FramesEndAHeadlessDriveInTheSampleWorld) {
  TempDir dir;
  ProgramRun made = run_in(dir, std::string(DT_BIN_DIR) + "/tools/worldgen world");
  ASSERT_EQ(made.status, 0) << made.text;
  dir.write("world/s.txt", "frame 1 keydown 0xC8\n");
  ProgramRun r = run_in(dir, "cd world && " + program() + " --headless --fixed-frame-ms 10 --script s.txt --frames 20");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_EQ(r.text.find("warning"), std::string::npos) << r.text;
  size_t loaded = index_of(r.lines, "Loading Cockpit..."), removing = index_of(r.lines, "Removing cars...");
  EXPECT_LT(loaded, removing) << r.text;
  EXPECT_LT(removing, index_of(r.lines, "Exiting...")) << r.text;
}


TEST(XvfbProgram, WindowedStartUpAndShutDown) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir dir;
  dir.write("s.txt", "frame 1 keydown 0x01\n");
  ProgramRun r = run_in(dir, std::string(XvfbRun) + program() + " --windowed --fixed-frame-ms 10 --script s.txt");
  expect_start_and_shut_down(r, KeyboardAndMouse);
}

// Runs one XvfbChild test of this program under xvfb-run.
void run_xvfb_child(const char* name) {
  const std::string self = self_path();
  ASSERT_FALSE(self.empty());
  TempDir dir;
  ProgramRun r = run_in(dir, std::string("DT_XVFB_CHILD=1 ") + XvfbRun + "'" + self + "' --gtest_filter=XvfbChild." + name);
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_NE(r.text.find("[  PASSED  ] 1 test"), std::string::npos) << r.text;
  EXPECT_EQ(r.text.find("SKIPPED"), std::string::npos) << r.text;
}

TEST(XvfbProgram, TheMainLoopOnAnXWindowEndsOnlyOnEscape) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  run_xvfb_child("MainLoopEndsOnScriptedEscapeOnly");
}

TEST(XvfbProgram, RealKeysFromTheXServerReachTheKeyboardStateAndTheMessages) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  run_xvfb_child("RealKeysReachTheKeyboardState");
}

// Runs inside xvfb-run, started by XvfbProgram: a scripted close request and
// SDL's quit event are ignored, the scripted Escape ends the loop.
TEST(XvfbChild, MainLoopEndsOnScriptedEscapeOnly) {
  if (!getenv("DT_XVFB_CHILD")) GTEST_SKIP() << "runs under xvfb-run, started by XvfbProgram";
  ScriptedInput in("frame 3 close\nframe 20 keydown 0x01\n", PLAT_BACKEND_SDL);
  SDL_Window* window = sdl_window_handle();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  // The paint filled the window with red 64, green 32, blue 32.
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  ASSERT_NE(surface, nullptr);
  Uint32 pixel = 0;
  memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + 300 * surface->pitch + 400 * surface->format->BytesPerPixel,
         surface->format->BytesPerPixel);
  Uint8 red, green, blue;
  SDL_GetRGB(pixel, surface->format, &red, &green, &blue);
  EXPECT_EQ(red, 64);
  EXPECT_EQ(green, 32);
  EXPECT_EQ(blue, 32);

  SDL_Event quit;
  memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  FixedFrameMs = 10;
  Running = true;
  run_main_loop();
  EXPECT_EQ(FramesDone, 20u);
  EXPECT_NE(sdl_window_handle(), nullptr);
}

// Runs inside xvfb-run: a real key press through the X server (xdotool).
TEST(XvfbChild, RealKeysReachTheKeyboardState) {
  if (!getenv("DT_XVFB_CHILD")) GTEST_SKIP() << "runs under xvfb-run, started by XvfbProgram";
  ScriptedInput in("", PLAT_BACKEND_SDL);
  ASSERT_NE(sdl_window_handle(), nullptr);
  ASSERT_EQ(std::system("xdotool keydown Escape keydown F1 key m"), 0);
  bool held = false, typed = false, key_message = false;
  for (int i = 0; i < 200 && !(held && typed && key_message); i++) {
    in.poll(0.01f);
    held = held || Controller.KeyFlags == (KEY_FLAG_ESCAPE | KEY_FLAG_F1);
    typed = typed || LastChar == 'm';
    key_message = key_message || LastKey == 'M';
    SDL_Delay(10);
  }
  EXPECT_TRUE(held) << Controller.KeyFlags;
  EXPECT_TRUE(typed);
  EXPECT_TRUE(key_message);
  ASSERT_EQ(std::system("xdotool keyup Escape keyup F1"), 0);
}

}  // namespace
