// The world as the program shows it: drivetest runs on OpenGL (llvmpipe,
// SDL's offscreen driver when there is no display) in a world made by worldgen
// with a lane sign 30 m ahead of the start and a second one 90 m ahead, takes
// screenshots with P from the driver's eye, chase and bonnet cameras, and the
// tests compare regions of the frames with what they must show. The frames
// are kept as PNG files in <build>/test_output/render/.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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

// An open straight of 600 m: the car starts at its beginning; the sign at
// 30 m names lane 2, the one at 90 m (lane 4) is beyond the 50 m reading
// distance.
const char* const SignTrack =
    "name Vexar\nseed 3\nclosed no\nstraight 600\nsign 30 2\nsign 90 4\n";

struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint8_t c(int x, int y, int k) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)]; }
  bool sky(int x, int y) const { return c(x, y, 2) > c(x, y, 0) + 25; }  // blue, or white cloud over blue haze
  bool cloud_or_sky(int x, int y) const { return sky(x, y) || (c(x, y, 0) > 180 && c(x, y, 2) > 180); }
  bool grey(int x, int y) const {
    int r = c(x, y, 0), g = c(x, y, 1), b = c(x, y, 2);
    return std::abs(r - g) < 20 && std::abs(g - b) < 20 && r > 40 && r < 160;
  }
  bool orange(int x, int y) const { return c(x, y, 0) > 170 && c(x, y, 1) > 50 && c(x, y, 1) < 170 && c(x, y, 2) < 90; }
  bool green(int x, int y) const { return c(x, y, 1) > 150 && c(x, y, 0) < 110 && c(x, y, 2) < 110; }
  bool light(int x, int y) const { return c(x, y, 0) > 180 && c(x, y, 1) > 180 && c(x, y, 2) > 180; }
  bool dark(int x, int y) const { return c(x, y, 0) < 40 && c(x, y, 1) < 40 && c(x, y, 2) < 40; }
  // Share of the pixels of a rectangle that pass a test.
  template <typename Fn>
  double share(int x0, int y0, int x1, int y1, Fn fn) const {
    int n = 0, hit = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++, n++) hit += fn(x, y) ? 1 : 0;
    return n ? double(hit) / n : 0;
  }
};

void write_png(const std::string& path, const Frame& f) {
  std::ofstream out(path, std::ios::binary);
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::ofstream*>(ctx)->write(static_cast<char*>(data), size); },
      &out, f.w, f.h, 3, f.rgb.data(), f.w * 3);
}

// One run of the program in a fresh world with Config.ini's camera mode;
// the screenshot of frame 2, or an empty frame.
Frame screenshot(int camera_mode, const std::string& png_name) {
  TempDir dir;
  dir.write("sign.track", SignTrack);
  std::string cd = "cd '" + dir.path.string() + "' && ";
  std::string worldgen = std::string(DT_BIN_DIR) + "/tools/worldgen --track sign.track world >/dev/null";
  if (std::system((cd + worldgen).c_str()) != 0) return {};
  std::string world = dir.path.string() + "/world";
  std::string config = read_file_bytes(world + "/Config.ini");
  size_t at = config.find("Camera=0");
  if (at == std::string::npos) return {};
  config[at + 7] = char('0' + camera_mode);
  // The pylon checks count cones of a few pixels: they are drawn with 4
  // samples, as the frames they were written for (without multisampling a
  // distant cone can fall between pixel centres).
  at = config.find("[Display]\r\n");
  if (at == std::string::npos) return {};
  config.insert(at + 11, "Multisample=4\r\n");
  dir.write("world/Config.ini", config);
  std::filesystem::create_directories(world + "/ScreenShots");
  dir.write("world/s.txt", "frame 2 keydown 0x19\nframe 3 keyup 0x19\nframe 4 keydown 0x01\n");
  if (!drive_windowed(world, 10)) return {};
  Frame f;
  int n = 0;
  uint8_t* p = stbi_load((world + "/ScreenShots/ScrShot0001.BMP").c_str(), &f.w, &f.h, &n, 3);
  if (!p) return {};
  f.rgb.assign(p, p + size_t(f.w) * size_t(f.h) * 3);
  stbi_image_free(p);
  std::string out_dir = std::string(DT_BIN_DIR) + "/test_output/render";
  std::filesystem::create_directories(out_dir);
  write_png(out_dir + "/" + png_name, f);
  return f;
}

// x positions of the pylons of the row in rows y0 ... y1 (centres of runs of
// orange columns).
std::vector<int> pylon_columns(const Frame& f, int y0, int y1) {
  std::vector<bool> column(size_t(f.w), false);
  for (int y = y0; y < y1; y++)
    for (int x = 0; x < f.w; x++)
      if (f.orange(x, y)) column[size_t(x)] = true;
  std::vector<int> centres;
  for (int x = 0; x < f.w;) {
    if (!column[size_t(x)]) {
      x++;
      continue;
    }
    int start = x;
    while (x < f.w && column[size_t(x)]) x++;
    centres.push_back((start + x - 1) / 2);
  }
  return centres;
}

TEST(SceneScreenshot, DriversEyeShowsSkyRoadAndTheSignsPylonRowWithItsLaneOpen) {
  Frame f = screenshot(0, "drivers_eye.png");
  ASSERT_EQ(f.w, 800);
  ASSERT_EQ(f.h, 600);
  // Sky (with clouds) over the top of the frame, road ahead below the horizon.
  EXPECT_GT(f.share(0, 0, 800, 150, [&](int x, int y) { return f.cloud_or_sky(x, y); }), 0.95);
  EXPECT_GT(f.share(0, 0, 800, 150, [&](int x, int y) { return f.sky(x, y); }), 0.3);
  EXPECT_GT(f.share(300, 420, 500, 600, [&](int x, int y) { return f.grey(x, y); }), 0.7);
  // Grass beside the road, greener than the road.
  EXPECT_GT(f.c(20, 330, 1), f.c(20, 330, 2) + 30);

  // The pylon row 30 m ahead: 12 cones 8 units (about 10 pixels) apart with
  // the gap of one lane, left of the centre (lane 2 of 5).
  std::vector<int> cones = pylon_columns(f, 295, 330);
  ASSERT_EQ(cones.size(), 12u);
  int widest = 0, gap_centre = 0;
  for (size_t i = 1; i < cones.size(); i++) {
    int gap = cones[i] - cones[i - 1];
    if (gap > widest) widest = gap, gap_centre = (cones[i] + cones[i - 1]) / 2;
  }
  int spacing = (cones.back() - cones.front() - widest) / 10;
  EXPECT_NEAR(widest, 4 * spacing, 3);  // three cones left out
  EXPECT_NEAR(cones[2], 400 - 5 * spacing, 3);  // the last cone of lane 1
  EXPECT_NEAR(gap_centre, 400 - 3 * spacing, 3);  // lane 2 is free
  for (int x = gap_centre - spacing; x <= gap_centre + spacing; x++)
    for (int y = 295; y < 330; y++) EXPECT_FALSE(f.orange(x, y)) << x << "," << y;

  // The near sign shows its green arrow; the far one, beyond the reading
  // distance, is the empty board: posts and dark panels, no arrow.
  EXPECT_GT(f.share(300, 200, 500, 270, [&](int x, int y) { return f.green(x, y); }), 0.002);
  EXPECT_GT(f.share(360, 270, 440, 300, [&](int x, int y) { return f.light(x, y); }), 0.02);
  EXPECT_GT(f.share(370, 276, 430, 286, [&](int x, int y) { return f.dark(x, y); }), 0.1);
  EXPECT_EQ(f.share(370, 276, 430, 292, [&](int x, int y) { return f.green(x, y); }), 0.0);
}

TEST(SceneScreenshot, ChaseAndBonnetCamerasShowSkyAndRoad) {
  const struct {
    int mode;
    const char* png;
  } cases[] = {{1, "chase.png"}, {2, "bonnet.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.png);
    Frame f = screenshot(c.mode, c.png);
    ASSERT_EQ(f.w, 800);
    EXPECT_GT(f.share(0, 0, 800, 120, [&](int x, int y) { return f.cloud_or_sky(x, y); }), 0.95);
    EXPECT_GT(f.share(300, 480, 500, 600, [&](int x, int y) { return f.grey(x, y); }), 0.6);
    EXPECT_GE(pylon_columns(f, 280, 360).size(), 10u);  // the row is in view from both
  }
}

}  // namespace
