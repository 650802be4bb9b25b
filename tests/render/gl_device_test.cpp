// The OpenGL device on a real context (Mesa's llvmpipe through SDL's offscreen
// video driver when there is no display): device set-up, texture uploads in
// every format, screen and world draws, the front-buffer read-back and BMP
// screenshots. Without a context these tests fail; they never skip.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "graphics/device.h"
#include "graphics/texture.h"
#include "platform/plat_backend.h"
#include "platform/plat_window.h"
#include "support/gfx_fixture.h"
#include "support/gl_driver.h"
#include "common/vecmath.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG  // the picture test's references
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

// The OpenGL driver's own allocations that it never frees are not ours to
// report. The driver libraries are pinned in memory (see below) so that these
// names stay known at the exit-time leak check.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\n";
}

namespace {

struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 32);

struct WorldVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(WorldVertex) == 24);

const uint32_t Background = 0x202020;

intptr_t window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return plat_window_default_proc(window, message, wparam, lparam);
}

// One device and working directory for the whole program.
struct RenderTest : testing::Test {
  static TempDir* dir;
  static std::string old_cwd;
  static PlatWindow window;
  static bool ready;

  static void SetUpTestSuite() {
    // Without a display, SDL's offscreen driver still gives a GL context.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    dir = new TempDir;
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir->path);
    plat_set_backend(PLAT_BACKEND_SDL);
    plat_window_register_class("RenderTestClass", window_proc);
    window = plat_window_create("RenderTestClass", "render test", 0, 0, 800, 600);
    if (!window) return;
    plat_window_show(window);
    plat_window_set_windowed(true);
    ready = init_graphics(800, 600);
    pin_driver_libraries();
  }
  static void TearDownTestSuite() {
    release_graphics();
    if (window) plat_window_destroy(window);
    std::filesystem::current_path(old_cwd);
    delete dir;
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr) << "no SDL window: set SDL_VIDEODRIVER=offscreen or provide a display";
    ASSERT_TRUE(ready) << "init_graphics failed: no OpenGL 3.3 context";
    plat_gfx_begin_scene();
    plat_gfx_clear(true, true, Background, 1.0f);
  }

  static PlatTexture* texture(const std::string& name, int w, int h, int bits, bool compressed,
                              uint32_t (*fn)(int, int)) {
    dir->write(name, targa_file(w, h, bits, targa_pixels(w, h, bits, fn)));
    return load_texture(name.c_str(), dir->path.string().c_str(), compressed, nullptr);
  }

  // A textured quad through the screen batch: colour = texture x diffuse,
  // alpha = texture alpha; point sampling.
  static void draw_quad(PlatTexture* t, float x0, float y0, float x1, float y1, bool clockwise = true) {
    ASSERT_TRUE(begin_screen_batch());
    ASSERT_GE(batch_room(ScreenBatch), 6);
    ScreenVertex* v = reinterpret_cast<ScreenVertex*>(ScreenBatch.write);
    ScreenVertex tl = {x0, y0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, tr = {x1, y0, 0, 1, 0xFFFFFFFF, 0, 1, 0};
    ScreenVertex bl = {x0, y1, 0, 1, 0xFFFFFFFF, 0, 0, 1}, br = {x1, y1, 0, 1, 0xFFFFFFFF, 0, 1, 1};
    if (clockwise) {
      v[0] = tl, v[1] = tr, v[2] = bl, v[3] = tr, v[4] = br, v[5] = bl;
    } else {
      v[0] = tl, v[1] = bl, v[2] = tr, v[3] = tr, v[4] = bl, v[5] = br;
    }
    ScreenBatch.count = 6;
    end_batch(ScreenBatch);
    plat_gfx_set_render_state(PLAT_RS_DEPTH_TEST, 0);
    plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 0);
    plat_gfx_set_vertex_format(PLAT_VERTEX_SCREEN);
    plat_gfx_set_stream_source(ScreenBatch.buffer, 32);
    plat_gfx_set_texture(0, t);
    plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_MODULATE);
    plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE);
    plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_DIFFUSE);
    plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_OP, PLAT_OP_SELECT_ARG1);
    plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_ARG1, PLAT_ARG_TEXTURE);
    plat_gfx_set_stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_POINT);
    plat_gfx_set_stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_POINT);
    plat_gfx_set_stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_POINT);
    plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(ScreenBatch.first), 2);
  }

  // Presents and reads the front buffer back.
  static std::vector<uint32_t> present_and_read() {
    end_frame();
    PlatImageSurface* s = plat_create_image_surface(Xres, Yres);
    EXPECT_EQ(plat_copy_front_buffer(s), PLAT_GFX_OK);
    const uint32_t* p = plat_image_surface_pixels(s, nullptr, nullptr);
    std::vector<uint32_t> pixels(p, p + size_t(Xres) * size_t(Yres));
    plat_release_image_surface(s);
    return pixels;
  }
};

TempDir* RenderTest::dir = nullptr;
std::string RenderTest::old_cwd;
PlatWindow RenderTest::window = nullptr;
bool RenderTest::ready = false;

uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * size_t(Xres) + size_t(x)] & 0xFFFFFF; }

// Per-channel distance of two 0x00RRGGBB colours.
int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) {
    int x = std::abs(int((a >> s) & 255) - int((b >> s) & 255));
    if (x > d) d = x;
  }
  return d;
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                       \
  EXPECT_LE(distance(actual, expected), tolerance) << std::hex << "actual 0x" << (actual) << " expected 0x" \
                                                   << (expected)

}  // namespace

TEST_F(RenderTest, DeviceComesUpAtTheConfiguredSize) {
  EXPECT_EQ(Xres, 800);
  EXPECT_EQ(Yres, 600);
  EXPECT_EQ(Camera.screen_w, 800.0f);
  EXPECT_FLOAT_EQ(Camera.px_per_w, 400.0f);
  EXPECT_FLOAT_EQ(Camera.view_h, 1.5f);
  EXPECT_EQ(HudArea.right, 796);
  for (PlatTexture* cube : EnvCubes) {
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(plat_texture_is_cube(cube));
    EXPECT_EQ(plat_texture_level_count(cube), 6);
  }
  std::vector<uint32_t> px = present_and_read();
  EXPECT_EQ(at(px, 400, 300), Background);
}

// The device asks for 2 samples: it draws with at most that many (llvmpipe
// offers only 1 or 4, so there it draws without), and says what it took.
TEST_F(RenderTest, BackBufferHasNoMoreSamplesThanAsked) {
  GLint samples = -1;
  glGetIntegerv(GL_SAMPLES, &samples);  // of the bound back buffer
  EXPECT_LE(samples, 2);
  EXPECT_EQ(samples, plat_gfx_samples());
}

TEST_F(RenderTest, TexturesOfEveryFormatAreUploadedAndSampled) {
  PlatTexture* rgb = texture("rgb.tga", 8, 8, 24, false, [](int, int) { return 0x3366CCu; });
  PlatTexture* x555 = texture("x555.tga", 8, 8, 16, false, [](int, int) { return uint32_t(31 << 10 | 16 << 5 | 8); });
  PlatTexture* dxt1 = texture("dxt1.tga", 8, 8, 24, true, [](int, int) { return 0xC86432u; });
  PlatTexture* dxt5 = texture("dxt5.tga", 8, 8, 32, true, [](int, int) { return 0x8028A0F0u; });
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(x555, nullptr);
  ASSERT_NE(dxt1, nullptr);
  ASSERT_NE(dxt5, nullptr);
  EXPECT_EQ(plat_texture_format(x555), PLAT_FORMAT_X1R5G5B5);
  EXPECT_EQ(plat_texture_format(dxt1), PLAT_FORMAT_DXT1);
  EXPECT_EQ(plat_texture_format(dxt5), PLAT_FORMAT_DXT5);

  draw_quad(rgb, 0, 0, 64, 64);
  draw_quad(x555, 100, 0, 164, 64);
  draw_quad(dxt1, 200, 0, 264, 64);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_INV_SRC_ALPHA);
  draw_quad(dxt5, 300, 0, 364, 64);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
  std::vector<uint32_t> px = present_and_read();

  EXPECT_EQ(at(px, 32, 32), 0x3366CCu);
  EXPECT_COLOUR_NEAR(at(px, 132, 32), 0xFF8442u, 1);  // 5-bit channels widened to 8 bits
  EXPECT_COLOUR_NEAR(at(px, 232, 32), 0xC86432u, 8);  // DXT1 endpoints are 5:6:5
  // DXT5 alpha 0x80 blends (40, 160, 240) over the background 0x20.
  uint32_t blended = 0;
  for (int s = 0; s < 24; s += 8) {
    int c = int((0x28A0F0u >> s) & 255);
    blended |= uint32_t((c * 128 + 0x20 * 127) / 255) << s;
  }
  EXPECT_COLOUR_NEAR(at(px, 332, 32), blended, 8);
  EXPECT_EQ(at(px, 70, 32), Background);  // between the quads
  for (PlatTexture* t : {rgb, x555, dxt1, dxt5}) plat_texture_release(t);
}

TEST_F(RenderTest, LowerMipLevelsAreUploadedAndMinifiedQuadsSampleThem) {
  // 8 x 8 black and white checkerboard: level 1 (4 x 4) is the box filter's
  // grey, red and green (510 + 2) / 4 = 128, blue 510 / 4 = 127.
  PlatTexture* t = texture("check.tga", 8, 8, 24, false, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(plat_texture_level_count(t), 2);
  draw_quad(t, 0, 100, 4, 104);
  std::vector<uint32_t> px = present_and_read();
  EXPECT_EQ(at(px, 1, 101), 0x80807Fu);
  plat_texture_release(t);
}

TEST_F(RenderTest, ColourKeyedTexelsOfCompressedTexturesFailTheAlphaTest) {
  PlatTexture* t = texture("keyed.tga", 8, 8, 24, true, [](int x, int) { return x < 4 ? 0u : 0xFFFFFFu; });
  ASSERT_NE(t, nullptr);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_FUNC, PLAT_CMP_GREATER_EQUAL);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_REF, 128);
  draw_quad(t, 0, 200, 64, 264);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 0);
  std::vector<uint32_t> px = present_and_read();
  EXPECT_EQ(at(px, 16, 232), Background);
  EXPECT_EQ(at(px, 48, 232), 0xFFFFFFu);
  plat_texture_release(t);
}

TEST_F(RenderTest, CounterClockwiseScreenTrianglesAreCulledByDefault) {
  PlatTexture* t = texture("white.tga", 4, 4, 24, false, [](int, int) { return 0xFFFFFFu; });
  ASSERT_NE(t, nullptr);
  plat_gfx_set_render_state(PLAT_RS_CULL, PLAT_CULL_CCW);
  draw_quad(t, 0, 300, 32, 332, true);
  draw_quad(t, 100, 300, 132, 332, false);
  std::vector<uint32_t> px = present_and_read();
  EXPECT_EQ(at(px, 16, 316), 0xFFFFFFu);
  EXPECT_EQ(at(px, 116, 316), Background);
  plat_texture_release(t);
}

TEST_F(RenderTest, WorldTrianglesUseTheTransformsAndTheDepthTest) {
  float identity[16], proj[16];
  mat4_identity(identity);
  Projection p = projection_matrix(1.0f, 2.0f, 800.0f, 600.0f);
  for (int i = 0; i < 16; i++) proj[i] = p.matrix[i];
  plat_gfx_set_transform(PLAT_TRANSFORM_WORLD, identity);
  plat_gfx_set_transform(PLAT_TRANSFORM_VIEW, identity);
  plat_gfx_set_transform(PLAT_TRANSFORM_PROJECTION, proj);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_FUNC, PLAT_CMP_LESS_EQUAL);
  plat_gfx_set_render_state(PLAT_RS_CULL, PLAT_CULL_CCW);
  plat_gfx_set_vertex_format(PLAT_VERTEX_WORLD);
  plat_gfx_set_texture(0, nullptr);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_SELECT_ARG2);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_DIFFUSE);

  // Left-bottom, top, right-bottom: clockwise on the screen, so drawn. Green
  // at depth 10 in front of red and blue at depth 20 (blue drawn last).
  auto triangle = [](float cx, float z, uint32_t colour, bool clockwise) {
    WorldVertex v[3] = {{cx - 1, -1, z, colour, 0, 0}, {cx, 1, z, colour, 0, 0}, {cx + 1, -1, z, colour, 0, 0}};
    if (!clockwise) std::swap(v[0], v[2]);
    plat_gfx_draw_from_memory(PLAT_TRIANGLE_LIST, 1, v, sizeof(WorldVertex));
  };
  triangle(0, 20, 0xFFFF0000, true);
  triangle(0, 10, 0xFF00FF00, true);
  triangle(0, 20, 0xFF0000FF, true);
  triangle(2, 10, 0xFFFFFFFF, false);  // counter-clockwise: culled
  std::vector<uint32_t> px = present_and_read();
  EXPECT_EQ(at(px, 400, 300), 0x00FF00u);
  // x = 2 at depth 10 lies 0.2 of the half width right of the centre (80 px).
  EXPECT_EQ(at(px, 480, 300), Background);
  // On the centre row the green triangle spans world x -0.5 ... 0.5 at depth
  // 10 (380 ... 420 px), the red and blue ones half as much.
  EXPECT_EQ(at(px, 415, 300), 0x00FF00u);
  EXPECT_EQ(at(px, 425, 300), Background);
}

TEST_F(RenderTest, ScreenshotsAreNumberedBmpFilesOfTheFrontBuffer) {
  PlatTexture* t = texture("shot.tga", 4, 4, 24, false, [](int, int) { return 0x10C040u; });
  // Red at the image's top (the file's last rows), blue at its bottom, a
  // horizontal green ramp; once plain and once compressed.
  auto ramp = [](int x, int y) { return y >= 16 ? uint32_t(0xFF0000 | (x * 8) << 8) : uint32_t(0x0000FF | (x * 8) << 8); };
  PlatTexture* plain = texture("ramp.tga", 32, 32, 24, false, ramp);
  PlatTexture* packed = texture("rampc.tga", 32, 32, 24, true, ramp);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(packed, nullptr);
  draw_quad(t, 10, 20, 110, 70);
  draw_quad(plain, 200, 100, 456, 356);
  draw_quad(packed, 500, 100, 756, 356);
  std::vector<uint32_t> front = present_and_read();
  for (PlatTexture* x : {t, plain, packed}) plat_texture_release(x);
  for (int left : {200, 500}) {
    EXPECT_COLOUR_NEAR(at(front, left + 4, 104), 0xFF0000u, 8);    // top left: red
    EXPECT_COLOUR_NEAR(at(front, left + 4, 350), 0x0000FFu, 8);    // bottom left: blue
    EXPECT_COLOUR_NEAR(at(front, left + 250, 104), 0xFFF800u, 8);  // top right: red + green 248
  }

  std::filesystem::create_directory("ScreenShots");
  DebugCapture debug;
  save_screenshot();
  save_screenshot();
  EXPECT_EQ(debug.text(), "");
  ASSERT_TRUE(std::filesystem::exists("ScreenShots/ScrShot0001.BMP"));
  ASSERT_TRUE(std::filesystem::exists("ScreenShots/ScrShot0002.BMP"));

  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load("ScreenShots/ScrShot0001.BMP", &w, &h, &n, 3);
  ASSERT_NE(img, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  size_t mismatches = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* p = img + (size_t(y) * size_t(w) + size_t(x)) * 3;
      uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      if (c != at(front, x, y)) mismatches++;
    }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(at(front, 60, 45), 0x10C040u);
  stbi_image_free(img);
  if (const char* copy = getenv("DT_RENDER_SCREENSHOT_COPY"))
    std::filesystem::copy_file("ScreenShots/ScrShot0001.BMP", copy, std::filesystem::copy_options::overwrite_existing);

  // Without the folder it is made, and the numbering goes on.
  std::filesystem::rename("ScreenShots", "Elsewhere");
  save_screenshot();
  EXPECT_EQ(debug.text(), "");
  EXPECT_TRUE(std::filesystem::exists("ScreenShots/ScrShot0003.BMP"));

  // Files of an earlier program start are never overwritten: the number skips past them.
  std::ofstream("ScreenShots/ScrShot0004.BMP") << "earlier";
  std::filesystem::create_directory("ScreenShots/ScrShot0005.BMP");
  save_screenshot();
  EXPECT_EQ(debug.text(), "");
  EXPECT_EQ(read_file_bytes("ScreenShots/ScrShot0004.BMP"), "earlier");
  EXPECT_TRUE(std::filesystem::is_directory("ScreenShots/ScrShot0005.BMP"));
  EXPECT_EQ(std::filesystem::file_size("ScreenShots/ScrShot0006.BMP"),
            std::filesystem::file_size("ScreenShots/ScrShot0003.BMP"));

  // A folder that cannot be made (a file of its name): the write fails with
  // its message, and the number is used up all the same.
  std::filesystem::rename("ScreenShots", "Elsewhere2");
  std::ofstream("ScreenShots") << "not a folder";
  save_screenshot();
  EXPECT_EQ(debug.text(), "D3DXSaveSurfaceToFile(): E_FAIL\n");
  std::filesystem::remove("ScreenShots");
  std::filesystem::rename("Elsewhere2", "ScreenShots");
  save_screenshot();
  EXPECT_TRUE(std::filesystem::exists("ScreenShots/ScrShot0008.BMP"));
  EXPECT_FALSE(std::filesystem::exists("ScreenShots/ScrShot0007.BMP"));
}

// Also with the measuring switch that makes every pixel shader draw its vertex
// colour; the real shaders are made last, for the tests after this one.
TEST_F(RenderTest, EveryShaderCompilesAndLinks) {
  for (const char* plain : {"1", "0"}) {
    setenv("DRIVETEST_GL_PLAIN_SHADERS", plain, 1);
    char message[2048] = "unchanged";
    EXPECT_TRUE(plat_gfx_create_shaders(message, int32_t(sizeof message))) << plain << ": " << message;
    EXPECT_STREQ(message, "") << plain;
  }
  unsetenv("DRIVETEST_GL_PLAIN_SHADERS");
}

// A mesh shader draw with known constants and environment cube 0 of one
// colour: ps_mesh0 gives 2 (c0 T0 + c1 + c3 T2) where the reflection cubes
// are empty and the vertex colour D is zero (c24 = 0).
TEST_F(RenderTest, MeshShaderDrawsWithItsConstantRegisters) {
  PlatTexture* cube = EnvCubes[0];
  for (int32_t face = 0; face < 6; face++)
    for (int32_t level = 0; level < plat_texture_level_count(cube); level++) {
      PlatLockedLevel l;
      ASSERT_TRUE(plat_lock_texture(cube, face, level, PLAT_LOCK_NORMAL, &l));
      for (uint32_t i = 0; i + 3 < l.size; i += 4) {
        l.bits[i] = 255;      // blue
        l.bits[i + 1] = 128;  // green
        l.bits[i + 2] = 128;  // red
        l.bits[i + 3] = 128;
      }
      plat_unlock_texture(cube, face, level);
    }
  PlatVertexBuffer* vb = plat_create_vertex_buffer(4 * 32, PLAT_BUFFER_STATIC);
  PlatIndexBuffer* ib = plat_create_index_buffer(12, PLAT_BUFFER_STATIC);
  float* v = static_cast<float*>(plat_lock_vertex_buffer(vb, 0, 0, PLAT_LOCK_NORMAL));
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int i = 0; i < 4; i++) {
    const float vertex[8] = {corners[i][0], corners[i][1], 0.5f, 0, 0, 1, 0, 0};
    memcpy(v + 8 * i, vertex, sizeof vertex);
  }
  plat_unlock_vertex_buffer(vb);
  uint16_t* idx = static_cast<uint16_t*>(plat_lock_index_buffer(ib, 0, 0, PLAT_LOCK_NORMAL));
  const uint16_t tris[6] = {0, 1, 2, 0, 2, 3};
  memcpy(idx, tris, sizeof tris);
  plat_unlock_index_buffer(ib);

  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  plat_gfx_set_vs_constants(16, identity, 4);  // clip = position
  plat_gfx_set_vs_constants(4, identity, 4);
  plat_gfx_set_vs_constants(8, identity, 3);
  const float zero[4] = {0, 0, 0, 0}, c0[4] = {0, 1, 0, 0};
  plat_gfx_set_vs_constants(0, c0, 1);
  plat_gfx_set_vs_constants(24, zero, 1);
  const float diffuse[4] = {0.4f, 0.8f, 0.2f, 1.0f}, ambient[4] = {0.1f, 0.0f, 0.2f, 0.5f};
  plat_gfx_set_ps_constants(0, diffuse, 1);
  plat_gfx_set_ps_constants(1, ambient, 1);
  for (int reg : {2, 3, 5, 6}) plat_gfx_set_ps_constants(reg, zero, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_TEST, 0);
  plat_gfx_set_render_state(PLAT_RS_CULL, PLAT_CULL_NONE);
  plat_gfx_set_render_state(PLAT_RS_FOG, 0);
  plat_gfx_set_texture(0, EnvCubes[0]);
  plat_gfx_set_texture(2, EnvCubes[1]);
  plat_gfx_set_texture(3, EnvCubes[3]);
  plat_gfx_set_vertex_shader(PLAT_VS_MESH);
  plat_gfx_set_pixel_shader(PLAT_PS_MESH0);
  plat_gfx_set_stream_source(vb, 32);
  plat_gfx_set_indices(ib, 0);
  plat_gfx_draw_indexed(PLAT_TRIANGLE_LIST, 0, 4, 0, 2);
  std::vector<uint32_t> px = present_and_read();
  plat_gfx_set_render_state(PLAT_RS_CULL, PLAT_CULL_CCW);
  plat_release_vertex_buffer(vb);
  plat_release_index_buffer(ib);
  // 2 x (0.4 x 0.5 + 0.1, 0.8 x 0.5, 0.2 x 1.0 + 0.2) = (0.6, 0.8, 0.8).
  EXPECT_COLOUR_NEAR(at(px, 400, 300), 0x99CCCCu, 3);
  EXPECT_EQ(at(px, 100, 100), Background);  // outside the quad (clip -0.5 ... 0.5)
}
