// A drive recorded with --record-script through the real devices (under
// Xvfb: keys typed with xdotool, SDL's virtual joystick as the wheel) replays
// headless to an identical drive log.
#include "app/application.h"
#include "platform/plat_backend.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The drive log files in dir, by name.
std::vector<std::string> drive_logs(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{6}_\d{6}\.txt)"))) found.push_back(e.path().string());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(XvfbRecording, ADriveRecordedThroughTheRealDevicesReplaysHeadlessToTheSameLog) {
  if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  const std::string self = self_path();
  ASSERT_FALSE(self.empty());
  TempDir dir;
  std::string out = dir.file("child.txt");
  // The child draws through Mesa, whose driver leaves allocations of an
  // unloaded module at exit that the leak checker cannot attribute: leaks are
  // not checked there (the headless drive tests check the program's own).
  std::string command = std::string("DT_XVFB_CHILD=1 ASAN_OPTIONS=detect_leaks=0 ") + XvfbRun + "'" + self +
                        "' --gtest_filter=XvfbRecordingChild.* >'" + out + "' 2>&1";
  int status = std::system(command.c_str());
  std::string text = read_file_bytes(out);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  EXPECT_EQ(text.find("SKIPPED"), std::string::npos) << text;
}

// Runs inside xvfb-run, started by the test above.
TEST(XvfbRecordingChild, RecordThenReplay) {
  if (!getenv("DT_XVFB_CHILD")) GTEST_SKIP() << "runs under xvfb-run, started by XvfbRecording";
  TempDir world;
  ASSERT_EQ(std::system((std::string(DT_BIN_DIR) + "/tools/worldgen '" + world.path.string() + "' >/dev/null").c_str()), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(world.path.c_str()), 0);

  // The wheel: SDL's virtual joystick, pedal (Y) at rest in the centre.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  int wheel_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 8, 4, 0);
  ASSERT_GE(wheel_index, 0) << SDL_GetError();
  SDL_Joystick* wheel = SDL_JoystickOpen(wheel_index);
  ASSERT_NE(wheel, nullptr);
  SDL_JoystickSetVirtualAxis(wheel, 0, 0);
  SDL_JoystickSetVirtualAxis(wheel, 1, 0);

  char error[512];
  ASSERT_TRUE(plat_script_record_start("recorded.txt", error, sizeof error)) << error;
  plat_set_backend(PLAT_BACKEND_SDL);
  plat_window_set_windowed(true);

  // The driver: full accelerator, a gear up with Left Shift, a typed key,
  // the wheel turned left, the brake, then Escape ends the drive.
  // Each step waits for frames, not for wall time: under Xvfb the software
  // renderer makes a frame last anything from a few to hundreds of ms.
  std::thread driver([wheel] {
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    auto log_lines = [] {
      std::vector<std::string> logs = drive_logs(".");
      if (logs.empty()) return size_t(0);
      std::string text = read_file_bytes(logs[0]);
      return size_t(std::count(text.begin(), text.end(), '\n'));
    };
    auto frames = [&](size_t n) {
      size_t target = log_lines() + n;
      for (int i = 0; i < 12000 && log_lines() < target; i++) pause(10);
    };
    // The drive starts once its log file exists.
    for (int i = 0; i < 3000 && drive_logs(".").empty(); i++) pause(10);
    frames(8);
    SDL_JoystickSetVirtualAxis(wheel, 1, -32768);
    frames(8);
    std::system("xdotool key Shift_L key m");
    frames(8);
    SDL_JoystickSetVirtualAxis(wheel, 0, -12000);
    frames(8);
    SDL_JoystickSetVirtualAxis(wheel, 1, 20000);
    frames(8);
    std::system("xdotool keydown Escape");
  });
  run_program(false);
  driver.join();
  std::system("xdotool keyup Escape");
  plat_script_record_stop();
  SDL_JoystickClose(wheel);
  SDL_JoystickDetachVirtual(wheel_index);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);

  std::vector<std::string> logs = drive_logs(".");
  ASSERT_EQ(logs.size(), 1u);
  std::filesystem::rename(logs[0], "original.log");
  std::string script = read_file_bytes("recorded.txt");
  EXPECT_NE(script.find("frame 0 controller"), std::string::npos);
  EXPECT_NE(script.find("keydown 0x2A"), std::string::npos) << "Left Shift";
  EXPECT_NE(script.find("char 109"), std::string::npos) << "the typed m";
  EXPECT_NE(script.find("axis x 20768"), std::string::npos) << "the wheel turned";
  EXPECT_NE(script.find("axis y 0"), std::string::npos) << "full accelerator";

  int status = std::system((std::string(DT_BIN_DIR) + "/drivetest --headless --script recorded.txt >replay.txt 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file_bytes("replay.txt");
  logs = drive_logs(".");
  ASSERT_EQ(logs.size(), 1u);
  std::string original = read_file_bytes("original.log"), replayed = read_file_bytes(logs[0]);
  EXPECT_GT(original.size(), 1000u);
  EXPECT_TRUE(original == replayed) << original.size() << " and " << replayed.size() << " bytes";
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
