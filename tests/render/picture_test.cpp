// The picture of the sample world stays the same while the renderer gets
// faster: drivetest runs on OpenGL (llvmpipe, SDL's offscreen driver when there
// is no display) through two scripted drives in the sample world and takes
// screenshots with P; each frame is compared with a reference PNG in
// tests/render/pictures/, made by this same test from the renderer as it was
// before its shaders were specialised. The runs ask for 4 samples, what the
// references were drawn with, so edges are compared too.
//
// The references are drawn with the ground in full detail
// (GroundDetailPixels=0). Each drive runs again with the default, where far
// cells draw coarser levels of the ground: that frame may differ from the
// full-detail one only where the far ground's edge or shading moves by at
// most one pixel.
//
// DT_WRITE_PICTURES=FOLDER writes the frames as PNG files into FOLDER instead
// of comparing them (to make new references on purpose); the frames with the
// coarser ground are written beside them, named "lod_" and the shot's name.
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

// Largest difference of one colour channel (0 ... 255) that counts as the
// same picture; the share of pixels that may differ by more (the ground's
// light is looked up per vertex, which shows on the far hills' large
// triangles at the horizon), and the most any pixel may differ.
const int ChannelTolerance = 4;
const double OutlierShare = 0.001;
const int LargestDifference = 16;

struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

void write_png(const std::string& path, const Frame& f) {
  std::ofstream out(path, std::ios::binary);
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::ofstream*>(ctx)->write(static_cast<char*>(data), size); },
      &out, f.w, f.h, 3, f.rgb.data(), f.w * 3);
}

Frame load_image(const std::string& path) {
  Frame f;
  int n = 0;
  uint8_t* p = stbi_load(path.c_str(), &f.w, &f.h, &n, 3);
  if (!p) return {};
  f.rgb.assign(p, p + size_t(f.w) * size_t(f.h) * 3);
  stbi_image_free(p);
  return f;
}

bool replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

struct Drive {
  const char* name;
  bool lead_car;
  int camera;
  const char* script;
  std::vector<const char*> shots;  // PNG names of the screenshots in order
};

// Frames of 50 ms. Left Shift puts the car into first gear, Up accelerates,
// P (0x19) takes a screenshot, F1 (0x3B) steps the camera (chase, bonnet,
// driver's eye); '3' jumps to 250 m before section 3, about 100 m before a
// sign, '4' to 250 m before section 4, just before the last right-hand curve
// (the car stands in first gear after a jump).
const Drive Drives[] = {
    {"lead", true, 1,
     "frame 2 keydown 0x2A\nframe 4 keyup 0x2A\nframe 5 keydown 0xC8\n"
     "frame 40 keydown 0x19\nframe 41 keyup 0x19\n"  // chase camera, the lead car ahead, rev counter
     "frame 42 keydown 0x3B\nframe 43 keyup 0x3B\n"
     "frame 44 keydown 0x19\nframe 45 keyup 0x19\n"  // bonnet camera
     "frame 46 keydown 0x3B\nframe 47 keyup 0x3B\n"
     "frame 48 keydown 0x19\nframe 49 keyup 0x19\n"  // driver's eye
     "frame 50 keydown 0x01\n",
     {"lead_chase.png", "lead_bonnet.png", "lead_drivers_eye.png"}},
    {"signs", false, 0,
     "frame 2 char 3\n"
     "frame 3 keydown 0x2A\nframe 5 keyup 0x2A\nframe 6 keydown 0xC8\n"
     "frame 90 keydown 0x19\nframe 91 keyup 0x19\n"    // a sign gantry ahead with its row of pylons
     "frame 120 keydown 0x19\nframe 121 keyup 0x19\n"  // the pylons close by, trees and a house
     "frame 122 char 4\n"
     "frame 222 keydown 0x19\nframe 223 keyup 0x19\n"  // driver's eye into the curve
     "frame 224 keydown 0x01\n",
     {"signs_ahead.png", "pylons.png", "curve_drivers_eye.png"}},
};

// Runs one drive in a fresh sample world with a [Display] line (none: the
// default); its screenshots in order.
std::vector<Frame> run_drive(const Drive& d, const std::string& display_line) {
  std::vector<Frame> shots;
  TempDir dir;
  std::string cd = "cd '" + dir.path.string() + "' && ";
  if (std::system((cd + DT_BIN_DIR "/tools/worldgen world >/dev/null").c_str()) != 0) return shots;
  std::string world = dir.path.string() + "/world";
  std::string config = read_file_bytes(world + "/Config.ini");
  if (d.lead_car && !replace(config, "FuehrAuto=0", "FuehrAuto=1")) return shots;
  if (!replace(config, "Camera=0", "Camera=" + std::to_string(d.camera))) return shots;
  if (!replace(config, "[Display]\r\n", "[Display]\r\nMultisample=4\r\n" + display_line)) return shots;
  dir.write("world/Config.ini", config);
  std::filesystem::create_directories(world + "/ScreenShots");
  dir.write("world/s.txt", d.script);
  if (!drive_windowed(world, 50)) return shots;
  // llvmpipe offers 4 samples: the count asked for is taken. Every shader
  // program was compiled before the first frame.
  std::string out = read_file_bytes(world + "/out.txt");
  EXPECT_NE(out.find("Multisampling: 4 samples asked, 4 taken\n"), std::string::npos);
  EXPECT_EQ(out.find("compiled during the drive"), std::string::npos) << out;
  for (size_t i = 0; i < d.shots.size(); i++) {
    char name[64];
    snprintf(name, sizeof name, "/ScreenShots/ScrShot%04d.BMP", int(i + 1));
    Frame f = load_image(world + name);
    if (f.w == 0) break;
    shots.push_back(f);
  }
  return shots;
}

struct Difference {
  int largest = 0;      // largest channel difference
  long outliers = 0;    // pixels with a channel beyond the tolerance
  int first_x = -1, first_y = -1;
};

Difference compare(const Frame& a, const Frame& b) {
  Difference d;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      int worst = 0;
      for (int k = 0; k < 3; k++) {
        size_t i = (size_t(y) * size_t(a.w) + size_t(x)) * 3 + size_t(k);
        worst = std::max(worst, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
      }
      d.largest = std::max(d.largest, worst);
      if (worst > ChannelTolerance) {
        if (d.outliers++ == 0) d.first_x = x, d.first_y = y;
      }
    }
  return d;
}

// How far the coarser ground moves what the full-detail frame shows. A pixel
// of one frame is matched within a shift r when each of its channels lies,
// within the channel tolerance, between the least and the greatest value of
// that channel in the other frame's pixels at most r away: an edge moved by
// part of a pixel blends the colours on either side in other shares.
struct Shift {
  long differing = 0;   // pixels beyond the tolerance at the same place
  long beyond_one = 0;  // pixels with no match within one pixel
  int largest = 0;      // the shift that matches every pixel (MaxShift + 1: none up to MaxShift)
};
const int MaxShift = 4;
// Share of pixels that the coarser ground may change without a move.
const double ShadeOutlierShare = 0.0001;

bool within(const Frame& a, int x, int y, const Frame& b, int r) {
  for (int k = 0; k < 3; k++) {
    int lo = 255, hi = 0;
    for (int by = std::max(0, y - r); by <= std::min(b.h - 1, y + r); by++)
      for (int bx = std::max(0, x - r); bx <= std::min(b.w - 1, x + r); bx++) {
        int v = b.rgb[(size_t(by) * size_t(b.w) + size_t(bx)) * 3 + size_t(k)];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    int v = a.rgb[(size_t(y) * size_t(a.w) + size_t(x)) * 3 + size_t(k)];
    if (v < lo - ChannelTolerance || v > hi + ChannelTolerance) return false;
  }
  return true;
}

// The smallest shift within which pixel (x, y) of a is matched in b.
int shift_at(const Frame& a, const Frame& b, int x, int y) {
  for (int r = 0; r <= MaxShift; r++)
    if (within(a, x, y, b, r)) return r;
  return MaxShift + 1;
}

Shift compare_shifted(const Frame& a, const Frame& b) {
  Shift s;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++) {
      if (shift_at(a, b, x, y) == 0) continue;
      s.differing++;
      int r = std::max(shift_at(a, b, x, y), shift_at(b, a, x, y));
      s.largest = std::max(s.largest, r);
      if (r > 1) s.beyond_one++;
    }
  return s;
}

class Picture : public ::testing::TestWithParam<Drive> {};

TEST_P(Picture, FramesMatchTheReferences) {
  const Drive& d = GetParam();
  std::vector<Frame> shots = run_drive(d, "GroundDetailPixels=0\r\n");
  std::vector<Frame> coarse = run_drive(d, "");
  ASSERT_EQ(coarse.size(), d.shots.size());
  ASSERT_EQ(shots.size(), d.shots.size());
  const char* write_to = getenv("DT_WRITE_PICTURES");
  std::string out_dir = write_to ? std::string(write_to) : std::string(DT_BIN_DIR) + "/test_output/render";
  std::filesystem::create_directories(out_dir);
  for (size_t i = 0; i < shots.size(); i++) {
    SCOPED_TRACE(d.shots[i]);
    write_png(out_dir + "/" + d.shots[i], shots[i]);
    write_png(out_dir + "/lod_" + d.shots[i], coarse[i]);
    Shift shift = compare_shifted(coarse[i], shots[i]);
    double share = double(shift.differing) / (double(shots[i].w) * double(shots[i].h));
    std::cout << d.shots[i] << " with the coarser ground: " << shift.differing << " pixels differ (" << share * 100
              << " %), largest shift " << shift.largest << " px, " << shift.beyond_one << " pixels beyond 1 px\n";
    // Single far pixels may change their shade within the colour tolerance of
    // the coarser levels (a tenth of a layer weight) without any move.
    EXPECT_LE(shift.beyond_one, long(ShadeOutlierShare * double(shots[i].w) * double(shots[i].h)))
        << "largest shift " << shift.largest;
    if (write_to) continue;
    Frame ref = load_image(std::string(DT_SOURCE_DIR) + "/tests/render/pictures/" + d.shots[i]);
    ASSERT_EQ(ref.w, shots[i].w);
    ASSERT_EQ(ref.h, shots[i].h);
    Difference diff = compare(shots[i], ref);
    long limit = long(OutlierShare * double(ref.w) * double(ref.h));
    EXPECT_LE(diff.outliers, limit) << "largest channel difference " << diff.largest << ", first at " << diff.first_x
                                    << "," << diff.first_y;
    EXPECT_LE(diff.largest, LargestDifference);
    std::cout << d.shots[i] << ": largest channel difference " << diff.largest << ", " << diff.outliers
              << " pixels beyond " << ChannelTolerance << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(SampleWorld, Picture, ::testing::ValuesIn(Drives),
                         [](const ::testing::TestParamInfo<Drive>& info) { return std::string(info.param.name); });

}  // namespace
