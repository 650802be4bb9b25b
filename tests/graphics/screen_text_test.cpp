// Screen text and sprites on the memory device: the quads, texture
// rectangles and advances of the small font and the large digits, the
// sprite's texel mapping and mirror, the needle's outline, the draw states of
// each primitive, and batches that end at the screen buffer's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device.h"
#include "graphics/screen_text.h"
#include "support/gfx_fixture.h"
#include "support/screen_decode.h"

namespace {

struct ScreenTextTest : testing::Test {
  TempDir dir;
  std::string old_cwd;
  PlatTexture* sprite = nullptr;
  void SetUp() override {
    plat_gfx_close_system();
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path);
    ASSERT_TRUE(init_graphics(800, 600));
    // The standard textures of the sizes the data has; the glyph rectangles
    // are fixed fractions, the sprite's depend on its size.
    FontTexture = plat_create_texture(512, 64, 1, PLAT_FORMAT_A8R8G8B8);
    FontBigTexture = plat_create_texture(256, 256, 1, PLAT_FORMAT_A8R8G8B8);
    TachoTexture = plat_create_texture(128, 128, 1, PLAT_FORMAT_A8R8G8B8);
    sprite = plat_create_texture(256, 64, 1, PLAT_FORMAT_A8R8G8B8);
    plat_gfx_headless_record_draws(true);
  }
  void TearDown() override {
    plat_gfx_headless_record_draws(false);
    plat_texture_release(sprite);
    release_graphics();
    std::filesystem::current_path(old_cwd);
  }
  int32_t draws() const { return plat_gfx_headless_draw_count(); }
  const PlatDrawRecord& draw(int32_t i) const { return plat_gfx_headless_draws()[i]; }
};

struct Corner {
  float x, y, u, v;
};

// The six vertices of a quad: top-left, top-right, bottom-left, top-right,
// bottom-right, bottom-left.
std::vector<Corner> quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
  return {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
          {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
}

void expect_vertices(const std::vector<ScreenVertexRecord>& v, size_t first, const std::vector<Corner>& want,
                     uint32_t colour) {
  ASSERT_GE(v.size(), first + want.size());
  for (size_t k = 0; k < want.size(); k++) {
    SCOPED_TRACE("vertex " + std::to_string(first + k));
    const ScreenVertexRecord& a = v[first + k];
    EXPECT_FLOAT_EQ(a.x, want[k].x);
    EXPECT_FLOAT_EQ(a.y, want[k].y);
    EXPECT_FLOAT_EQ(a.u, want[k].u);
    EXPECT_FLOAT_EQ(a.v, want[k].v);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(a.rhw, 1.0f);
    EXPECT_EQ(a.diffuse, colour);
  }
}

}  // namespace

TEST_F(ScreenTextTest, SmallFontGlyphsAreQuadsOfTheirCellsAdvancingEightPixels) {
  // The first, a middle and the last glyph of the font.
  draw_text(" A_", 100, 50, 0x00123456);
  ASSERT_EQ(draws(), 1);
  EXPECT_EQ(draw(0).type, PLAT_TRIANGLE_LIST);
  EXPECT_EQ(draw(0).primitive_count, 6u);
  EXPECT_EQ(draw(0).first_vertex, uint32_t(ScreenBatch.first));
  std::vector<ScreenVertexRecord> v = recorded_screen_vertices(0);
  ASSERT_EQ(v.size(), 18u);
  const struct {
    int code;
    float x;
  } glyphs[] = {{32, 100}, {65, 108}, {95, 116}};
  for (size_t g = 0; g < 3; g++) {
    SCOPED_TRACE(glyphs[g].code);
    float u0 = ((glyphs[g].code - 32) * 8 + 0.5f) / 512.0f;
    expect_vertices(v, g * 6, quad(glyphs[g].x, 50, glyphs[g].x + 8, 64, u0, 0.015625f, u0 + 8.0f / 512, 0.453125f),
                    0x00123456);
  }
}

TEST_F(ScreenTextTest, CodesOutsideTheFontAreSkippedAndTakeNoRoom) {
  const struct {
    const char* text;
    const char* drawn;  // the glyphs that appear, side by side from x
  } cases[] = {
      {"aBc", "B"},
      {"K\tM\x7f" "H", "KMH"},
      {"`{|}~X", "X"},
      {"\x80\xff" "Z", "Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    plat_gfx_headless_record_draws(true);
    draw_text(c.text, 10, 20, 0x00FFFFFF);
    std::vector<ScreenLine> lines = recorded_screen_lines(FontTexture, FontBigTexture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.drawn);
    std::vector<ScreenVertexRecord> v = recorded_screen_vertices(0);
    for (size_t g = 0; g < v.size() / 6; g++) EXPECT_FLOAT_EQ(v[g * 6].x, 10.0f + 8.0f * float(g));
  }
  // Nothing to draw: no draw at all.
  plat_gfx_headless_record_draws(true);
  draw_text("lowercase", 10, 20, 0x00FFFFFF);
  draw_text("", 10, 20, 0x00FFFFFF);
  draw_digits("ABC-/<", 10, 20);
  EXPECT_EQ(draws(), 0);
}

TEST_F(ScreenTextTest, DigitsAreNineteenPixelsWideAndTheColonAdvancesEight) {
  draw_digits("12:34", 200, 300);
  ASSERT_EQ(draws(), 1);
  std::vector<ScreenVertexRecord> v = recorded_screen_vertices(0);
  ASSERT_EQ(v.size(), 30u);
  const float left[] = {200, 219, 238, 246, 265};
  const char* text = "12:34";
  for (size_t g = 0; g < 5; g++) {
    SCOPED_TRACE(g);
    float u0 = (text[g] * 19 - 912 + 0.5f) / 256.0f;
    expect_vertices(v, g * 6,
                    quad(left[g], 300, left[g] + 19, 326, u0, 0.236328125f, u0 + 19.0f / 256, 0.341796875f),
                    0xFFFFFFFF);
  }
  // 19 + 19 + 8 + 19 + 19: the last glyph ends 84 pixels right of the start.
  EXPECT_FLOAT_EQ(v[25].x - 200.0f, 84.0f);

  // The range ends are ":" ... ";" and "0" ... "9"; "/" and "<" lie outside.
  plat_gfx_headless_record_draws(true);
  draw_digits("/0;9<", 0, 0);
  std::vector<ScreenLine> lines = recorded_screen_lines(FontTexture, FontBigTexture);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "0;9");
  v = recorded_screen_vertices(0);
  EXPECT_FLOAT_EQ(v[6].x, 19.0f);
  EXPECT_FLOAT_EQ(v[12].x, 38.0f);  // ";" advances a whole glyph
}

TEST_F(ScreenTextTest, SpriteMapsTexelsOfTheTopLevelAndMirrorSwapsOnlyLeftAndRight) {
  draw_sprite(30, 40, 85, 60, 10, 4, 95, 44, false, 0x80FF8040, sprite);
  draw_sprite(30, 40, 85, 60, 10, 4, 95, 44, true, 0x80FF8040, sprite);
  ASSERT_EQ(draws(), 2);
  // 256 x 64 texels: u by the width, v by the height, from texel centres.
  float ul = 10.5f / 256, ur = 95.5f / 256, vt = 4.5f / 64, vb = 44.5f / 64;
  expect_vertices(recorded_screen_vertices(0), 0, quad(30, 40, 115, 100, ul, vt, ur, vb), 0x80FF8040);
  expect_vertices(recorded_screen_vertices(1), 0, quad(30, 40, 115, 100, ur, vt, ul, vb), 0x80FF8040);
  EXPECT_EQ(draw(1).primitive_count, 2u);

  // No texture: nothing is drawn.
  plat_gfx_headless_record_draws(true);
  draw_sprite(0, 0, 10, 10, 0, 0, 10, 10, false, 0xFFFFFFFF, nullptr);
  EXPECT_EQ(draws(), 0);
}

TEST_F(ScreenTextTest, NeedleIsItsOutlineTurnedClockwiseAboutThePivot) {
  const struct {
    float angle;
    float tip_x, tip_y;  // the point 47 pixels out from the pivot
  } cases[] = {
      {0.0f, 0, 47},                     // at rest it points down
      {1.5707964f, -47, 0},              // a quarter turn: left
      {4.712389f, 47, 0},                // three quarters: right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    plat_gfx_headless_record_draws(true);
    draw_needle(726, 552, c.angle);
    ASSERT_EQ(draws(), 1);
    EXPECT_EQ(draw(0).primitive_count, 2u);
    EXPECT_EQ(draw(0).textures[0], TachoTexture);
    std::vector<ScreenVertexRecord> v = recorded_screen_vertices(0);
    ASSERT_EQ(v.size(), 6u);
    // Triangles (p0, p1, p2) and (p0, p2, p3) of the outline (-4, 0), (0, -5),
    // (4, 0), (0, 47), each with its texel place in Tacho1.tga.
    const float outline[4][2] = {{-4, 0}, {0, -5}, {4, 0}, {0, 47}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    float co = std::cos(c.angle), si = std::sin(c.angle);
    for (int k = 0; k < 6; k++) {
      const float* p = outline[order[k]];
      EXPECT_NEAR(v[size_t(k)].x, 726 + p[0] * co - p[1] * si, 1e-3);
      EXPECT_NEAR(v[size_t(k)].y, 552 + p[0] * si + p[1] * co, 1e-3);
      EXPECT_FLOAT_EQ(v[size_t(k)].u, (p[0] + 100) / 128);
      EXPECT_FLOAT_EQ(v[size_t(k)].v, (p[1] + 5) / 128);
      EXPECT_EQ(v[size_t(k)].diffuse, 0xFFFFFFFFu);
    }
    EXPECT_NEAR(v[5].x, 726 + c.tip_x, 1e-3);
    EXPECT_NEAR(v[5].y, 552 + c.tip_y, 1e-3);
  }
}

TEST_F(ScreenTextTest, EachPrimitiveDrawsWithItsStatesAndSwitchesBlendAndTestOffAfterwards) {
  // What the scene may leave behind.
  plat_gfx_set_render_state(PLAT_RS_FOG, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_SPECULAR, 1);
  plat_gfx_set_vertex_shader(PLAT_VS_MESH);
  plat_gfx_set_pixel_shader(PLAT_PS_MESH0);
  plat_gfx_set_stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_MODULATE);

  draw_text("T", 0, 0, 0x00FFFFFF);
  draw_digits("1", 0, 0);
  draw_sprite(0, 0, 8, 8, 0, 0, 8, 8, false, 0xFFFFFFFF, sprite);
  draw_needle(50, 50, 1.0f);
  ASSERT_EQ(draws(), 4);

  const uint32_t TEX = PLAT_ARG_TEXTURE, DIF = PLAT_ARG_DIFFUSE;
  const struct {
    const char* name;
    PlatTexture* texture;
    uint32_t colour_op, alpha_op;
    uint32_t alpha_test, alpha_blend;
  } cases[] = {
      {"text", FontTexture, PLAT_OP_MODULATE, PLAT_OP_SELECT_ARG1, 1, 0},
      {"digits", FontBigTexture, PLAT_OP_SELECT_ARG1, PLAT_OP_SELECT_ARG1, 0, 1},
      {"sprite", sprite, PLAT_OP_MODULATE, PLAT_OP_MODULATE, 0, 1},
      {"needle", TachoTexture, PLAT_OP_SELECT_ARG1, PLAT_OP_SELECT_ARG1, 0, 1},
  };
  for (int32_t i = 0; i < 4; i++) {
    const auto& c = cases[i];
    const PlatDrawRecord& d = draw(i);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.textures[0], c.texture);
    EXPECT_EQ(d.vs, PLAT_VS_NONE);
    EXPECT_EQ(d.ps, PLAT_PS_NONE);
    EXPECT_EQ(d.vertex_format, PLAT_VERTEX_SCREEN);
    EXPECT_EQ(d.stream, static_cast<const void*>(ScreenBatch.buffer));
    EXPECT_EQ(d.stride, 32u);
    EXPECT_EQ(d.fog, 0u);
    EXPECT_EQ(d.specular, 0u);
    EXPECT_EQ(d.lighting, 0u);
    EXPECT_EQ(d.depth_write, 0u);
    EXPECT_EQ(d.depth_test, 0u);
    EXPECT_EQ(d.stage0[PLAT_TSS_COLOUR_OP], c.colour_op);
    EXPECT_EQ(d.stage0[PLAT_TSS_COLOUR_ARG1], TEX);
    if (c.colour_op == PLAT_OP_MODULATE) {
      EXPECT_EQ(d.stage0[PLAT_TSS_COLOUR_ARG2], DIF);
    }
    EXPECT_EQ(d.stage0[PLAT_TSS_ALPHA_OP], c.alpha_op);
    EXPECT_EQ(d.stage0[PLAT_TSS_ALPHA_ARG1], TEX);
    if (c.alpha_op == PLAT_OP_MODULATE) {
      EXPECT_EQ(d.stage0[PLAT_TSS_ALPHA_ARG2], DIF);
    }
    EXPECT_EQ(d.stage1[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_DISABLE));
    EXPECT_EQ(d.alpha_test, c.alpha_test);
    EXPECT_EQ(d.alpha_blend, c.alpha_blend);
    if (c.alpha_test) {
      EXPECT_EQ(d.alpha_ref, 128u);
      EXPECT_EQ(d.alpha_func, uint32_t(PLAT_CMP_GREATER_EQUAL));
    }
    if (c.alpha_blend) {
      EXPECT_EQ(d.src_blend, uint32_t(PLAT_BLEND_ONE));
      EXPECT_EQ(d.dest_blend, uint32_t(PLAT_BLEND_INV_SRC_ALPHA));
    }
  }
  // The sprite samples its top level with wrap addressing and bilinear filtering.
  EXPECT_EQ(draw(2).stage0[PLAT_TSS_ADDRESS_U], uint32_t(PLAT_ADDRESS_WRAP));
  EXPECT_EQ(draw(2).stage0[PLAT_TSS_MAG_FILTER], uint32_t(PLAT_FILTER_LINEAR));
  EXPECT_EQ(draw(2).stage0[PLAT_TSS_MIN_FILTER], uint32_t(PLAT_FILTER_LINEAR));
  EXPECT_EQ(draw(2).stage0[PLAT_TSS_MIP_FILTER], uint32_t(PLAT_FILTER_NONE));
  EXPECT_EQ(plat_gfx_render_state(PLAT_RS_ALPHA_TEST), 0u);
  EXPECT_EQ(plat_gfx_render_state(PLAT_RS_ALPHA_BLEND), 0u);
}

TEST_F(ScreenTextTest, BatchesStopAtTheEndOfTheScreenBuffer) {
  // Room for ten vertices left: one glyph fits, the rest of the text does not.
  ScreenBatch.first = ScreenBatch.capacity - 10;
  ScreenBatch.count = 0;
  draw_text("ABCDE", 0, 0, 0x00FFFFFF);
  ASSERT_EQ(draws(), 1);
  EXPECT_EQ(draw(0).first_vertex, uint32_t(ScreenBatch.capacity - 10));
  EXPECT_EQ(draw(0).primitive_count, 2u);
  EXPECT_EQ(recorded_screen_lines(FontTexture, FontBigTexture)[0].text, "A");
  // Four left: no quad fits and nothing is drawn or written.
  ScreenBatch.first = ScreenBatch.capacity - 4;
  ScreenBatch.count = 0;
  plat_gfx_headless_record_draws(true);
  draw_digits("12", 0, 0);
  draw_needle(0, 0, 0.0f);
  draw_sprite(0, 0, 8, 8, 0, 0, 8, 8, false, 0xFFFFFFFF, sprite);
  EXPECT_EQ(draws(), 0);
  EXPECT_EQ(ScreenBatch.count, 0);
}
