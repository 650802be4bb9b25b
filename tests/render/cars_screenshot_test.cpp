// The cars as the program shows them: one scripted drive on OpenGL (llvmpipe,
// SDL's offscreen driver when there is no display) in a world made by
// worldgen, with a lead car ahead that slows to a stop. The driver starts at
// full throttle (the rear wheels spin and smoke), looks through the chase,
// bonnet and driver's-eye cameras in turn, reaches 100 km/h and brakes to a
// stop (the locked wheels leave marks). Screenshots with P at fixed frames;
// the test compares regions of them. The frames are kept as PNG files in
// <build>/test_output/render/.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/lsan.h"
#include "support/temp_dir.h"
#include "support/windowed_drive.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#include <stb/stb_image.h>        // the implementation is in gl_device_test.cpp
#include <stb/stb_image_write.h>  // the implementation is in the platform layer
#pragma GCC diagnostic pop

namespace {

// An open straight of 900 m with a speed limit of 100 km/h: the driver's car
// starts at its beginning, the lead car one car length plus 100 m (AutoDist)
// ahead, at about 104.5 m.
const char* const Track = "name Vexar\nseed 3\nclosed no\nspeed 100\nstraight 900\n";
// The lead car drives at 60 km/h and stops from 185 m on (80 m after its start).
const char* const LeadSpeeds = "0,60\n185,0\n";

// Frames of 50 ms. The camera starts as the chase camera; F1 (0x3B) steps
// to the bonnet camera, the driver's eye and back to the chase camera.
// P (0x19) takes a screenshot.
const char* const Script =
    "frame 1 axis x 32768\n"
    "frame 1 axis y 0\n"  // full throttle
    "frame 6 keydown 0x19\nframe 7 keyup 0x19\n"      // 1: chase, starting
    "frame 8 keydown 0x3B\nframe 9 keyup 0x3B\n"
    "frame 10 keydown 0x19\nframe 11 keyup 0x19\n"    // 2: bonnet
    "frame 12 keydown 0x3B\nframe 13 keyup 0x3B\n"
    "frame 14 keydown 0x19\nframe 15 keyup 0x19\n"    // 3: driver's eye
    "frame 16 keydown 0x3B\nframe 17 keyup 0x3B\n"
    "frame 120 keydown 0x19\nframe 121 keyup 0x19\n"  // 4: chase, the lead car cruising
    "frame 180 axis y 65535\n"                        // full brake at 100 km/h
    "frame 190 keydown 0x19\nframe 191 keyup 0x19\n"  // 5: braking, both cars
    "frame 235 keydown 0x19\nframe 236 keyup 0x19\n"  // 6: stopped, the lead car still braking
    "frame 237 keydown 0x01\n";
const int ShotCount = 6;
const char* const PngNames[ShotCount] = {"cars_chase_start.png", "cars_bonnet.png",  "cars_drivers_eye.png",
                                         "cars_lead_cruising.png", "cars_braking.png", "cars_stopped.png"};

struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  int c(int x, int y, int k) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)]; }
  bool lit_red(int x, int y) const { return c(x, y, 0) > 200 && c(x, y, 1) < 70 && c(x, y, 2) < 70; }
  bool unlit_red(int x, int y) const { return c(x, y, 0) > 90 && c(x, y, 0) <= 200 && c(x, y, 1) < 50 && c(x, y, 2) < 50; }
  bool dark(int x, int y) const { return c(x, y, 0) < 45 && c(x, y, 1) < 45 && c(x, y, 2) < 45; }
  bool light(int x, int y) const { return c(x, y, 0) > 150 && c(x, y, 1) > 150 && c(x, y, 2) > 150; }
  template <typename Fn>
  int count(int x0, int y0, int x1, int y1, Fn fn) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += fn(x, y) ? 1 : 0;
    return n;
  }
  double brightness(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) sum += (c(x, y, 0) + c(x, y, 1) + c(x, y, 2)) / 3.0;
    return sum / double((x1 - x0) * (y1 - y0));
  }
};

void write_png(const std::string& path, const Frame& f) {
  std::ofstream out(path, std::ios::binary);
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::ofstream*>(ctx)->write(static_cast<char*>(data), size); },
      &out, f.w, f.h, 3, f.rgb.data(), f.w * 3);
}

bool replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

// The drive, run once; its screenshots in order.
const std::vector<Frame>& drive() {
  static std::vector<Frame> shots;
  static bool done = false;
  if (done) return shots;
  done = true;
  TempDir dir;
  dir.write("cars.track", Track);
  std::string cd = "cd '" + dir.path.string() + "' && ";
  std::string worldgen = std::string(DT_BIN_DIR) + "/tools/worldgen --track cars.track world >/dev/null";
  if (std::system((cd + worldgen).c_str()) != 0) return shots;
  std::string world = dir.path.string() + "/world";
  std::string config = read_file_bytes(world + "/Config.ini");
  // The rev counter stays off: its dial would cover the bottom right corner
  // the checks look at.
  if (!replace(config, "FuehrAuto=0", "FuehrAuto=1") || !replace(config, "Camera=0", "Camera=1") ||
      !replace(config, "Tacho=1", "Tacho=0"))
    return shots;
  size_t at = config.find("AutoDist=");
  if (at == std::string::npos) return shots;
  config.replace(at, config.find_first_of("\r\n", at) - at, "AutoDist=100.0");
  dir.write("world/Config.ini", config);
  dir.write("world/SpeedProfile.txt", LeadSpeeds);
  std::filesystem::create_directories(world + "/ScreenShots");
  dir.write("world/s.txt", Script);
  if (!drive_windowed(world, 50)) return shots;
  std::string out_dir = std::string(DT_BIN_DIR) + "/test_output/render";
  std::filesystem::create_directories(out_dir);
  for (int i = 0; i < ShotCount; i++) {
    char name[64];
    snprintf(name, sizeof name, "/ScreenShots/ScrShot%04d.BMP", i + 1);
    Frame f;
    int n = 0;
    uint8_t* p = stbi_load((world + name).c_str(), &f.w, &f.h, &n, 3);
    if (!p) break;
    f.rgb.assign(p, p + size_t(f.w) * size_t(f.h) * 3);
    stbi_image_free(p);
    write_png(out_dir + "/" + PngNames[i], f);
    shots.push_back(f);
  }
  return shots;
}

enum Shot { ChaseStart, Bonnet, DriversEye, LeadCruising, Braking, Stopped };

const Frame* shot(Shot s) {
  const std::vector<Frame>& shots = drive();
  if (shots.size() != size_t(ShotCount) || shots[size_t(s)].w != 800 || shots[size_t(s)].h != 600) return nullptr;
  return &shots[size_t(s)];
}

// Where the cars appear from the chase camera: the driver's car in the lower
// middle, the lead car small ahead on the road near the horizon.
const int OwnCar[4] = {280, 380, 520, 480};
const int LeadCar[4] = {360, 290, 440, 340};

void brake_lights_glow_only_while_braking() {
  const Frame* start = shot(ChaseStart);
  const Frame* cruising = shot(LeadCruising);
  const Frame* braking = shot(Braking);
  const Frame* stopped = shot(Stopped);
  ASSERT_TRUE(start && cruising && braking && stopped);
  auto lit = [](const Frame* f, const int* r) { return f->count(r[0], r[1], r[2], r[3], [&](int x, int y) { return f->lit_red(x, y); }); };
  auto unlit = [](const Frame* f, const int* r) { return f->count(r[0], r[1], r[2], r[3], [&](int x, int y) { return f->unlit_red(x, y); }); };
  // The driver's car: dark red lamps at full throttle, bright red under the brake.
  EXPECT_EQ(lit(start, OwnCar), 0);
  EXPECT_GT(unlit(start, OwnCar), 500);
  EXPECT_EQ(lit(cruising, OwnCar), 0);
  EXPECT_GT(lit(braking, OwnCar), 500);
  EXPECT_GT(lit(stopped, OwnCar), 500);  // the pedal still held down
  EXPECT_LT(unlit(braking, OwnCar), 50);
  // The lead car: unlit while it cruises, lit once it slows for its stop.
  EXPECT_EQ(lit(cruising, LeadCar), 0);
  EXPECT_GE(lit(braking, LeadCar), 3);
  EXPECT_GE(lit(stopped, LeadCar), 6);
}

void drivers_car_from_chase_and_bonnet_but_not_from_the_eye() {
  const Frame* chase = shot(ChaseStart);
  const Frame* bonnet = shot(Bonnet);
  const Frame* eye = shot(DriversEye);
  ASSERT_TRUE(chase && bonnet && eye);
  // The bonnet camera sees the car's front corners at the bottom of the
  // picture; the driver's eye sees the road there.
  auto corners = [](const Frame* f) {
    auto dark = [&](int x, int y) { return f->dark(x, y); };
    return f->count(0, 560, 40, 600, dark) + f->count(760, 560, 800, 600, dark);
  };
  EXPECT_GT(corners(bonnet), 1000);
  EXPECT_EQ(corners(eye), 0);
  EXPECT_EQ(corners(chase), 0);
  // From the eye no wheel, windscreen frame or shadow of its own in the lower
  // half; the bonnet camera sees its wheels there.
  auto dark_below = [](const Frame* f) { return f->count(0, 400, 800, 600, [&](int x, int y) { return f->dark(x, y); }); };
  EXPECT_LT(dark_below(eye), 100);
  EXPECT_GT(dark_below(bonnet), 2000);
  // Nothing red of the car's lamps from the eye.
  EXPECT_EQ(eye->count(0, 300, 800, 600, [&](int x, int y) { return eye->unlit_red(x, y) || eye->lit_red(x, y); }), 0);
}

void spinning_wheels_smoke_at_the_start() {
  // From the driver's eye the rear wheels' smoke drifts across the bottom of
  // the picture, where otherwise only grey road lies.
  const Frame* eye = shot(DriversEye);
  ASSERT_TRUE(eye);
  EXPECT_GT(eye->count(0, 550, 800, 600, [&](int x, int y) { return eye->light(x, y); }), 500);
}

void the_shadow_darkens_the_road_behind_the_car() {
  // Just behind the rear bumper the shadow's soft edge darkens the road;
  // further back the road has its own brightness.
  const Frame* f = shot(ChaseStart);
  ASSERT_TRUE(f);
  double under = f->brightness(330, 514, 470, 522), road = f->brightness(330, 560, 470, 580);
  EXPECT_LT(under, 0.85 * road) << under << " " << road;
}

void locked_wheels_leave_marks_from_a_stop_at_100() {
  const Frame* before = shot(LeadCruising);
  const Frame* stopped = shot(Stopped);
  ASSERT_TRUE(before && stopped);
  // Two dark strips from the rear wheels towards the camera.
  for (int x0 : {270, 470}) {
    SCOPED_TRACE(x0);
    EXPECT_EQ(before->count(x0, 520, x0 + 60, 600, [&](int x, int y) { return before->dark(x, y); }), 0);
    EXPECT_GT(stopped->count(x0, 520, x0 + 60, 600, [&](int x, int y) { return stopped->dark(x, y); }), 500);
  }
}

}  // namespace

// One drive of the program (each llvmpipe frame is costly), every check on
// its screenshots.
TEST(CarsScreenshot, ScriptedDriveShowsTheCarsTheirLightsShadowMarksAndSmoke) {
  ASSERT_EQ(drive().size(), size_t(ShotCount));
  {
    SCOPED_TRACE("brake lights");
    brake_lights_glow_only_while_braking();
  }
  {
    SCOPED_TRACE("cameras");
    drivers_car_from_chase_and_bonnet_but_not_from_the_eye();
  }
  {
    SCOPED_TRACE("smoke");
    spinning_wheels_smoke_at_the_start();
  }
  {
    SCOPED_TRACE("shadow");
    the_shadow_darkens_the_road_behind_the_car();
  }
  {
    SCOPED_TRACE("tyre marks");
    locked_wheels_leave_marks_from_a_stop_at_100();
  }
}
