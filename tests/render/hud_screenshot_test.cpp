// The HUD as it appears on OpenGL (llvmpipe; SDL's offscreen driver without a
// display): the large digits against their atlas Font1_big.tga and the needle
// at the rev limit, drawn with the standard textures of a world made by
// worldgen; then the program itself, driving, shows the rev counter with its
// needle and the digital speed of the drive log. Frames are kept as PNG files
// in <build>/test_output/render/.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/device.h"
#include "graphics/screen_text.h"
#include "platform/plat_backend.h"
#include "platform/plat_window.h"
#include "support/gl_driver.h"
#include "support/lsan.h"
#include "support/temp_dir.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#include <stb/stb_image.h>        // the implementation is in gl_device_test.cpp (BMP only)
#include <stb/stb_image_write.h>  // the implementation is in the platform layer
#pragma GCC diagnostic pop

namespace {

// Premultiplied RGBA texels of a Targa file, 0 ... 255, rows from the top.
struct Atlas {
  int w = 0, h = 0;
  std::vector<float> texel;  // r, g, b, a
  float at(int x, int y, int k) const { return texel[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(k)]; }
};

// Reads the uncompressed 32-bit Targa worldgen writes (type 2, alpha 8 bits,
// bottom-up or top-down).
Atlas read_targa32(const std::string& path) {
  std::string s = read_file_bytes(path);
  Atlas a;
  if (s.size() < 18 || s[2] != 2 || uint8_t(s[16]) != 32) return a;
  int w = uint8_t(s[12]) | uint8_t(s[13]) << 8, h = uint8_t(s[14]) | uint8_t(s[15]) << 8;
  size_t start = 18 + uint8_t(s[0]);
  if (s.size() < start + size_t(w) * size_t(h) * 4) return a;
  bool top_down = uint8_t(s[17]) & 0x20;
  a.w = w, a.h = h;
  a.texel.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data()) + start + (size_t(y) * size_t(w) + size_t(x)) * 4;
      int row = top_down ? y : h - 1 - y;
      float* t = &a.texel[(size_t(row) * size_t(w) + size_t(x)) * 4];
      t[0] = p[2], t[1] = p[1], t[2] = p[0], t[3] = p[3];
    }
  return a;
}

struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  int c(int x, int y, int k) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)]; }
};

void write_png(const std::string& name, const Rgb& f) {
  std::string out_dir = std::string(DT_BIN_DIR) + "/test_output/render";
  std::filesystem::create_directories(out_dir);
  std::ofstream out(out_dir + "/" + name, std::ios::binary);
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::ofstream*>(ctx)->write(static_cast<char*>(data), size); },
      &out, f.w, f.h, 3, f.rgb.data(), f.w * 3);
}

// Glyph g (0 ... 11 for "0" ... ";") of the large digits as the screen shows
// it at pixel (i, j) of its 19 x 26 cell: pixel centres fall on texel centres
// across and 27/26 texels apart down from row 60, sampled bilinearly.
void digit_sample(const Atlas& a, int g, int i, int j, float out[4]) {
  float t = 60.0f + float(j) * 27.0f / 26.0f;
  int y0 = int(t);
  float f = t - float(y0);
  int x = g * 19 + i;
  for (int k = 0; k < 4; k++) out[k] = a.at(x, y0, k) * (1 - f) + a.at(x, std::min(y0 + 1, a.h - 1), k) * f;
}

// Mean per-channel difference between a drawn cell at (x, y) and glyph g
// blended over the background colour (premultiplied: texel + bg x (1 - a)).
double cell_error(const Rgb& f, int x, int y, const Atlas& a, int g, const int bg[3]) {
  double sum = 0;
  for (int j = 0; j < 26; j++)
    for (int i = 0; i < 19; i++) {
      float s[4];
      digit_sample(a, g, i, j, s);
      for (int k = 0; k < 3; k++) sum += std::fabs(f.c(x + i, y + j, k) - (s[k] + bg[k] * (1 - s[3] / 255.0f)));
    }
  return sum / (19 * 26 * 3);
}

intptr_t window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return plat_window_default_proc(window, message, wparam, lparam);
}

const int Background[3] = {0x40, 0x60, 0x80};

// The OpenGL device in a world made by worldgen, with its standard textures.
struct HudRender : testing::Test {
  TempDir dir;
  std::string old_cwd;
  PlatWindow window = nullptr;
  void SetUp() override {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    std::string worldgen = "cd '" + dir.path.string() + "' && '" DT_BIN_DIR "/tools/worldgen' world >/dev/null";
    ASSERT_EQ(std::system(worldgen.c_str()), 0);
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path / "world");
    plat_set_backend(PLAT_BACKEND_SDL);
    plat_window_register_class("HudRenderClass", window_proc);
    window = plat_window_create("HudRenderClass", "hud test", 0, 0, 800, 600);
    ASSERT_NE(window, nullptr) << "no SDL window: set SDL_VIDEODRIVER=offscreen or provide a display";
    plat_window_show(window);
    plat_window_set_windowed(true);
    ASSERT_TRUE(init_graphics(800, 600));
    pin_driver_libraries();
    ASSERT_NE(FontBigTexture, nullptr);
    ASSERT_NE(TachoTexture, nullptr);
    plat_gfx_begin_scene();
    plat_gfx_clear(true, true, uint32_t(Background[0] << 16 | Background[1] << 8 | Background[2]), 1.0f);
  }
  void TearDown() override {
    release_graphics();
    if (window) plat_window_destroy(window);
    if (!old_cwd.empty()) std::filesystem::current_path(old_cwd);
  }
  Rgb present_and_read() {
    end_frame();
    PlatImageSurface* s = plat_create_image_surface(Xres, Yres);
    EXPECT_EQ(plat_copy_front_buffer(s), PLAT_GFX_OK);
    const uint32_t* p = plat_image_surface_pixels(s, nullptr, nullptr);
    Rgb f;
    f.w = Xres, f.h = Yres;
    for (size_t i = 0; i < size_t(Xres) * size_t(Yres); i++)
      for (int k = 0; k < 3; k++) f.rgb.push_back(uint8_t(p[i] >> (16 - 8 * k)));
    plat_release_image_surface(s);
    return f;
  }
};

bool orange(const Rgb& f, int x, int y) { return f.c(x, y, 0) > 200 && f.c(x, y, 1) > 70 && f.c(x, y, 2) < 170; }

}  // namespace

TEST_F(HudRender, DigitsShowTheirAtlasGlyphsPixelForPixel) {
  Atlas atlas = read_targa32("stdstuff/Font1_big.tga");
  ASSERT_EQ(atlas.w, 256);
  draw_digits("0123456789", 100, 200);
  draw_digits(";:", 100, 260);  // the colon last: the pen moves only 8 pixels after it
  Rgb f = present_and_read();
  write_png("hud_digits.png", f);
  for (int g = 0; g < 12; g++) {
    SCOPED_TRACE(g);
    int x = g < 10 ? 100 + 19 * g : g == 11 ? 100 : 119, y = g < 10 ? 200 : 260;
    // Block compression changes texels a little; a wrong cell, row, filter
    // or blend changes them a lot.
    double own = cell_error(f, x, y, atlas, g, Background);
    EXPECT_LT(own, 4.0);
    for (int other = 0; other < 12; other++) {
      if (other != g) {
        EXPECT_GT(cell_error(f, x, y, atlas, other, Background), own + 3.0) << other;
      }
    }
  }
  // Around the text the background stays.
  for (int x = 90; x < 300; x++) {
    EXPECT_EQ(f.c(x, 198, 0), Background[0]);
    EXPECT_EQ(f.c(x, 227, 2), Background[2]);
  }
}

TEST_F(HudRender, NeedleAtTheRevLimitPointsRightAndAtRestDown) {
  draw_needle(200, 300, 4.712389f);  // rpm = rpm_limit
  draw_needle(500, 300, 0.0f);       // rpm = 0
  Rgb f = present_and_read();
  write_png("hud_needles.png", f);
  int right = 0, down = 0, rest_down = 0, rest_right = 0;
  for (int d = 8; d <= 42; d++) {
    right += orange(f, 200 + d, 300);
    down += orange(f, 200, 300 + d);
    rest_down += orange(f, 500, 300 + d);
    rest_right += orange(f, 500 + d, 300);
  }
  EXPECT_EQ(right, 35);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(rest_down, 35);
  EXPECT_EQ(rest_right, 0);
  // The tip ends 47 pixels out; beyond it the background.
  EXPECT_FALSE(orange(f, 200 + 50, 300));
  EXPECT_EQ(f.c(200 + 50, 300, 2), Background[2]);
  // Its width: 8 pixels at the pivot, tapering to the tip.
  int across = 0;
  for (int y = 292; y <= 308; y++) across += orange(f, 210, y);
  EXPECT_GE(across, 5);
  EXPECT_LE(across, 8);
}

// The program drives at full throttle in the sample world and takes a
// screenshot: the rev counter's dial with its needle and the speed digits of
// the frame's drive log line at the bottom right.
TEST(HudScreenshot, DrivingShowsTheRevCounterWithItsNeedleAndTheSpeedOfTheDriveLog) {
  TempDir dir;
  std::string cd = "cd '" + dir.path.string() + "' && ";
  ASSERT_EQ(std::system((cd + "'" DT_BIN_DIR "/tools/worldgen' world >/dev/null").c_str()), 0);
  std::string world = dir.path.string() + "/world";
  std::filesystem::create_directories(world + "/ScreenShots");
  // Up arrow (0xC8) from the start, the screenshot key (0x19) at frame 60
  // (it saves frame 59's picture), Escape after.
  dir.write("world/s.txt", "frame 1 keydown 0xC8\nframe 60 keydown 0x19\nframe 61 keyup 0x19\nframe 62 keydown 0x01\n");
  std::string video = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY") ? "" : "SDL_VIDEODRIVER=offscreen ";
  std::string run = "cd '" + world + "' && " LSAN_THIRD_PARTY + video + "'" DT_BIN_DIR
                    "/drivetest' --windowed --fixed-frame-ms 10 --script s.txt >out.txt 2>&1";
  int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file_bytes(world + "/out.txt");
  Rgb f;
  int n = 0;
  uint8_t* p = stbi_load((world + "/ScreenShots/ScrShot0001.BMP").c_str(), &f.w, &f.h, &n, 3);
  ASSERT_NE(p, nullptr);
  f.rgb.assign(p, p + size_t(f.w) * size_t(f.h) * 3);
  stbi_image_free(p);
  write_png("hud_driving.png", f);
  ASSERT_EQ(f.w, 800);

  // The drive log: a header, then one line per frame; speed (km/h) is column 4.
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(world)) {
    std::string name = e.path().filename().string();
    if (name.size() == 17 && name[6] == '_' && name.substr(13) == ".txt") log = read_file_bytes(e.path().string());
  }
  std::vector<double> speeds;
  std::istringstream lines(log);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream cols(line);
    std::string c;
    for (int k = 0; k < 4 && std::getline(cols, c, '\t'); k++) {
    }
    speeds.push_back(std::atof(c.c_str()));
  }
  ASSERT_GE(speeds.size(), 60u);
  double speed = speeds[58];  // the picture of frame 59
  ASSERT_GT(speed, 5.0);

  // The dial: a dark disc of 85 pixels at (684, 510), centred on the pivot (726, 552).
  int dark = 0, total = 0;
  for (int y = 520; y < 585; y++)
    for (int x = 694; x < 759; x++, total++)
      if (std::hypot(x - 726.5, y - 552.5) < 30 && f.c(x, y, 0) < 60 && f.c(x, y, 1) < 60 && f.c(x, y, 2) < 70) dark++;
  EXPECT_GT(dark, 1200) << "of " << total;
  // The needle: orange pixels within its 47-pixel reach of the pivot.
  int needle = 0;
  for (int y = 505; y < 600; y++)
    for (int x = 679; x < 774; x++)
      if (std::hypot(x - 726, y - 552) <= 48 && orange(f, x, y)) needle++;
  EXPECT_GT(needle, 60);

  // The digits at (735, 566): each cell's light core matches one glyph of
  // the atlas, and together they read the frame's speed.
  Atlas atlas = read_targa32(world + "/stdstuff/Font1_big.tga");
  ASSERT_EQ(atlas.w, 256);
  std::string shown;
  for (int cell = 0; cell < 3; cell++) {
    int best = -1;
    double best_score = -1;
    for (int g = 0; g < 10; g++) {
      // Agreement of "glyph core" (texel nearly opaque white) and "light pixel".
      int both = 0, either = 0;
      for (int j = 0; j < 26; j++)
        for (int i = 0; i < 19; i++) {
          float s[4];
          digit_sample(atlas, g, i, j, s);
          bool core = s[3] > 240 && s[0] > 240;
          int x = 735 + 19 * cell + i, y = 566 + j;
          bool light = f.c(x, y, 0) > 225 && f.c(x, y, 1) > 225 && f.c(x, y, 2) > 225;
          both += core && light;
          either += core || light;
        }
      double score = either ? double(both) / either : 0;
      if (score > best_score) best_score = score, best = g;
    }
    EXPECT_GT(best_score, 0.8) << cell;
    shown += char('0' + best);
  }
  EXPECT_EQ(std::atoi(shown.c_str()), int(speed)) << shown << " vs " << speed;
}
