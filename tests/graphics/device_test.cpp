// Device set-up on the memory device: resolution, debug lines, standard and
// cube textures, camera and projection, the batch rules, end of frame, and
// the refused set-up without a fitting depth format.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device.h"
#include "support/gfx_fixture.h"

namespace {

// Each test runs on the headless backend with a fresh temporary directory as the working
// directory, so texture files exist only when a test writes them.
struct DeviceTest : testing::Test {
  TempDir dir;
  std::string old_cwd;
  void SetUp() override {
    // Closing first makes the backend switch and the next `init_graphics` start from no device
    // even when an earlier test in the same program left one open.
    plat_gfx_close_system();  // the device of earlier tests in this program
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    old_cwd = std::filesystem::current_path().string();
    // The working directory moves before any set-up because standard textures are looked up
    // relative to it (the 1024 x 768 test writes them under `stdstuff/`), so an empty directory
    // makes every load fail.
    std::filesystem::current_path(dir.path);
  }
  void TearDown() override {
    // Releasing, restoring the depth-format set that two tests narrow, and restoring the old
    // directory keep each test from affecting the ones after it.
    release_graphics();
    plat_gfx_headless_set_depth_formats(7);
    std::filesystem::current_path(old_cwd);
  }
};

// The debug output without the memory report lines.
std::string without_memory_lines(const std::string& text) {
  // Builds the result line by line, keeping each line's newline; a last line without one runs to
  // the end of the text.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    // `rfind(prefix, 0)` can only match at position 0, so this drops just the lines that start
    // with "--- Memory:".
    if (line.rfind("--- Memory:", 0) != 0) out += line;
    at = end;
  }
  return out;
}

}  // namespace

// With no texture files present, each standard texture reports a failed load but the set-up still
// succeeds.
TEST_F(DeviceTest, SetUpWithoutConfigurationOrTexturesRunsAt800x600) {
  DebugCapture debug;
  ASSERT_TRUE(init_graphics(800, 600));
  EXPECT_EQ(without_memory_lines(debug.text()),
            "Preparing Direct3D\n"
            "Xres: 800 Yres: 600 60Hz 4:3\n"
            "Multisampling: 2 samples asked, 2 taken\n"
            "Loading Std-Textures...\n"
            " Loading \"sun1.tga\" failed !\n"
            " Loading \"Font1.tga\" failed !\n"
            " Loading \"Font1_big.tga\" failed !\n"
            " Loading \"skid1.tga\" failed !\n"
            " Loading \"particle1.tga\" failed !\n"
            " Loading \"Pfeile.tga\" failed !\n"
            " Loading \"Tacho1.tga\" failed !\n"
            "Creating Shaders...\n"
            "Creating Cubetextures...\n"
            "Direct3D ready !\n");
  EXPECT_EQ(Xres, 800);
  EXPECT_EQ(Yres, 600);
  // The HUD area is the screen inset by 4 pixels on each side: 800 - 4 = 796, 600 - 4 = 596.
  EXPECT_EQ(HudArea.left, 4);
  EXPECT_EQ(HudArea.top, 4);
  EXPECT_EQ(HudArea.right, 796);
  EXPECT_EQ(HudArea.bottom, 596);
  EXPECT_EQ(SunTexture, nullptr);
  for (PlatTexture* cube : EnvCubes) {
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(plat_texture_is_cube(cube));
    EXPECT_EQ(plat_texture_format(cube), PLAT_FORMAT_A8R8G8B8);
    EXPECT_EQ(plat_texture_level_count(cube), 6);
    int32_t w = 0, h = 0;
    // Six levels that halve each time with 2 texels at level 5 give 2 x 2^5 = 64 texels at level
    // 0.
    EXPECT_TRUE(plat_texture_level_size(cube, 5, &w, &h));
    EXPECT_EQ(w, 2);
  }
}

TEST_F(DeviceTest, TheResolutionComesFromTheCallerAndStandardTexturesFromTheWorkingDirectory) {
  // A 4 x 4 image of 24 bits per pixel needs 4 x 4 x 3 = 48 bytes.
  std::string pixels(4 * 4 * 3, '\x60');
  dir.write("stdstuff/sun1.tga", targa_file(4, 4, 24, pixels));
  dir.write("stdstuff/Font1_big.tga", targa_file(4, 4, 24, pixels));
  DebugCapture debug;
  ASSERT_TRUE(init_graphics(1024, 768));
  EXPECT_NE(debug.text().find("Xres: 1024 Yres: 768 60Hz 4:3\n"), std::string::npos);
  EXPECT_EQ(HudArea.right, 1020);
  EXPECT_EQ(HudArea.bottom, 764);
  EXPECT_EQ(Camera.screen_w, 1024.0f);
  // Pixels per view unit are the screen size over the view size: 1024 / 2 = 512 and 768 / 1.5 =
  // 512.
  EXPECT_FLOAT_EQ(Camera.px_per_w, 512.0f);
  EXPECT_FLOAT_EQ(Camera.px_per_h, 512.0f);
  ASSERT_NE(SunTexture, nullptr);
  ASSERT_NE(FontBigTexture, nullptr);
  // The two files are identical, yet they come out in different formats, so the format depends on
  // which texture is being loaded.
  EXPECT_EQ(plat_texture_format(SunTexture), PLAT_FORMAT_X8R8G8B8);
  EXPECT_EQ(plat_texture_format(FontBigTexture), PLAT_FORMAT_DXT1);
  EXPECT_EQ(FontTexture, nullptr);
}

// With no depth format offered, set-up stops right after the resolution line and leaves no device
// ready.
TEST_F(DeviceTest, NoFittingDepthFormatRefusesTheSetUp) {
  plat_gfx_headless_set_depth_formats(0);
  DebugCapture debug;
  EXPECT_FALSE(init_graphics(800, 600));
  EXPECT_FALSE(plat_gfx_device_ready());
  EXPECT_EQ(debug.text(), "Preparing Direct3D\nXres: 800 Yres: 600 60Hz 4:3\n");
  // Only the 16-bit format: still a device.
  plat_gfx_headless_set_depth_formats(1u << PLAT_DEPTH_16);
  // A second `init_graphics` with no release in between succeeds once a single 16-bit depth format
  // is available.
  EXPECT_TRUE(init_graphics(800, 600));
}

TEST_F(DeviceTest, AShaderThatFailsStopsTheSetUpWithTheCompilersMessage) {
  DebugCapture debug;
  // The failure is switched on only around this one set-up; clearing it straight away keeps it
  // from reaching later tests.
  plat_gfx_headless_fail_shaders("ps_glint: 0:12(3): error: syntax error");
  bool ok = init_graphics(800, 600);
  plat_gfx_headless_fail_shaders(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(plat_gfx_device_ready());
  std::string text = without_memory_lines(debug.text());
  EXPECT_NE(text.find("Creating Shaders...\nCreateVertexShader() failed !\n"
                      "ps_glint: 0:12(3): error: syntax error\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Direct3D ready"), std::string::npos);
}

TEST_F(DeviceTest, CameraDefaultsAndProjection) {
  ASSERT_TRUE(init_graphics(800, 600));
  // The camera starts at (0, 8000, -15000), 17000 units from the origin because 8000² + 15000² =
  // 17000².
  EXPECT_FLOAT_EQ(Camera.CameraPos[1], 8000.0f);
  EXPECT_FLOAT_EQ(Camera.CameraPos[2], -15000.0f);
  // Forward column towards the origin: (0, -8000, 15000) / 17000.
  EXPECT_FLOAT_EQ(Camera.CameraOrient[2], 0.0f);
  EXPECT_NEAR(Camera.CameraOrient[5], -8.0f / 17.0f, 1e-6);
  EXPECT_NEAR(Camera.CameraOrient[8], 15.0f / 17.0f, 1e-6);
  EXPECT_EQ(Camera.near, 1.0f);
  EXPECT_EQ(Camera.view_w, 2.0f);
  EXPECT_EQ(Camera.view_h, 1.5f);
  // 800 / 2 = 400 and 600 / 1.5 = 400, so pixels are square.
  EXPECT_FLOAT_EQ(Camera.px_per_w, 400.0f);
  EXPECT_FLOAT_EQ(Camera.px_per_h, 400.0f);
  // Entries 0 and 5 are 2·near/view_w = 1 and 2·near/view_h = 1/0.75; with near 1, entries 10 and
  // 14 match far/(far - near) and -near·far/(far - near) for a far plane of 32768.
  EXPECT_FLOAT_EQ(ProjectionMatrix[0], 1.0f);
  EXPECT_FLOAT_EQ(ProjectionMatrix[5], 1.0f / 0.75f);
  EXPECT_FLOAT_EQ(ProjectionMatrix[10], 32768.0f / 32767.0f);
  EXPECT_FLOAT_EQ(ProjectionMatrix[11], 1.0f);
  EXPECT_FLOAT_EQ(ProjectionMatrix[14], -32768.0f / 32767.0f);
  EXPECT_FLOAT_EQ(ProjectionMatrix[15], 0.0f);
  // The view matrix takes the camera position to the origin.
  float p[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; c++)
    for (int k = 0; k < 3; k++) p[c] += Camera.CameraPos[k] * ViewMatrix[k * 4 + c];
  for (int c = 0; c < 3; c++) EXPECT_NEAR(p[c] + ViewMatrix[12 + c], 0.0f, 1e-2);
  EXPECT_NEAR(SunDir[0], -1.0 / std::sqrt(1.625), 1e-6);
  EXPECT_NEAR(SunDir[0] * SunDir[0] + SunDir[1] * SunDir[1] + SunDir[2] * SunDir[2], 1.0, 1e-6);
}

TEST_F(DeviceTest, BatchesFollowEachOtherAndTheFirstOfAFrameLocksWithDefaultFlags) {
  ASSERT_TRUE(init_graphics(800, 600));
  EXPECT_EQ(ScreenBatch.capacity, 16384);
  EXPECT_EQ(WorldBatch.capacity, 37056);

  ASSERT_TRUE(begin_screen_batch());
  EXPECT_EQ(ScreenBatch.first, 0);
  EXPECT_EQ(plat_vertex_buffer_last_lock(ScreenBatch.buffer), PLAT_LOCK_NORMAL);
  uint8_t* base = ScreenBatch.write;
  ScreenBatch.count = 3;
  end_batch(ScreenBatch);

  ASSERT_TRUE(begin_screen_batch());
  EXPECT_EQ(ScreenBatch.first, 3);
  EXPECT_EQ(ScreenBatch.count, 0);
  // Each screen vertex takes 32 bytes, so after 3 vertices the write pointer is 96 bytes further
  // on.
  EXPECT_EQ(ScreenBatch.write, base + 3 * 32);
  // A batch that follows another in the same buffer locks with no-overwrite and appends after the
  // data written before it.
  EXPECT_EQ(plat_vertex_buffer_last_lock(ScreenBatch.buffer), PLAT_LOCK_NO_OVERWRITE);
  // Room is capacity minus `first`: 16384 - 3.
  EXPECT_EQ(batch_room(ScreenBatch), 16384 - 3);
  ScreenBatch.count = 16384 - 3;  // the buffer is full
  end_batch(ScreenBatch);
  // Once `first` reaches capacity, begin wraps to vertex 0 and goes back to a normal lock instead
  // of writing past the end.
  ASSERT_TRUE(begin_screen_batch());  // starts over rather than past the end
  EXPECT_EQ(ScreenBatch.first, 0);
  EXPECT_EQ(plat_vertex_buffer_last_lock(ScreenBatch.buffer), PLAT_LOCK_NORMAL);
  end_batch(ScreenBatch);

  ASSERT_TRUE(begin_world_batch());
  WorldBatch.count = 6;
  end_batch(WorldBatch);
  ASSERT_TRUE(begin_world_batch());
  EXPECT_EQ(WorldBatch.first, 6);
  EXPECT_EQ(plat_vertex_buffer_last_lock(WorldBatch.buffer), PLAT_LOCK_NO_OVERWRITE);
  end_batch(WorldBatch);

  uint64_t presents = plat_gfx_stats().presents;
  plat_gfx_set_texture(2, EnvCubes[0]);
  // Ending the frame presents once and resets the world batch to vertex 0, so the next begin locks
  // normally again.
  end_frame();
  EXPECT_EQ(plat_gfx_stats().presents, presents + 1);
  EXPECT_EQ(WorldBatch.first, 0);
  ASSERT_TRUE(begin_world_batch());
  EXPECT_EQ(WorldBatch.first, 0);
  EXPECT_EQ(plat_vertex_buffer_last_lock(WorldBatch.buffer), PLAT_LOCK_NORMAL);
  end_batch(WorldBatch);
}

// After a refused set-up, releasing twice must leave no device ready.
TEST_F(DeviceTest, ReleaseIsSafeAfterAFailedSetUp) {
  plat_gfx_headless_set_depth_formats(0);
  EXPECT_FALSE(init_graphics(800, 600));
  release_graphics();
  release_graphics();
  EXPECT_FALSE(plat_gfx_device_ready());
}

namespace {

// Pages of [block, block + bytes) that lie wholly inside it, and how many of
// them are resident.
struct Residency {
  // `pages` counts whole pages inside the block; `resident` counts how many of those are in
  // memory.
  size_t pages = 0, resident = 0;
};
Residency residency(const void* block, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  // Rounds the start up and the end down to page boundaries; with 4096-byte pages, a block at
  // 0x1010 of 0x3000 bytes gives 0x2000 to 0x4000, which is 2 pages.
  uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
  Residency r;
  if (end <= first) return r;
  r.pages = (end - first) / page;
  std::vector<unsigned char> in_core(r.pages);
  // If `mincore` fails, `pages` is still set but `resident` stays 0, so the equality check in the
  // test fails.
  if (mincore(reinterpret_cast<void*>(first), end - first, in_core.data()) != 0) return r;
  // Bit 0 of each `mincore` byte is set when that page is resident.
  for (unsigned char c : in_core) r.resident += c & 1;
  return r;
}

}  // namespace

// A drive writes the vertex batches a little further each frame; memory that
// became resident only as it was first written grew the program for hours.
TEST_F(DeviceTest, TheVertexBatchesAreResidentFromTheStart) {
  ASSERT_TRUE(init_graphics(800, 600));
  for (const DynamicBatch* b : {&WorldBatch, &ScreenBatch}) {
    ASSERT_NE(b->buffer, nullptr);
    // The buffer is only read, right after set-up, so any page that is resident here was made
    // resident before the first write.
    void* data = plat_lock_vertex_buffer(b->buffer, 0, 0, PLAT_LOCK_READ_ONLY);
    ASSERT_NE(data, nullptr);
    // The checked span is capacity x stride bytes, and every whole page in it must already be
    // resident.
    Residency r = residency(data, size_t(b->capacity) * b->stride);
    plat_unlock_vertex_buffer(b->buffer);
    EXPECT_GT(r.pages, 100u);
    EXPECT_EQ(r.resident, r.pages);
  }
}
