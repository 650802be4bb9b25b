// The five screen primitives: small-font text, large digits, sprites and the
// rev counter's needle, each written into a new screen batch (32-byte
// pre-transformed vertices, z = 0, rhw = 1) and drawn as a triangle list.
#include "graphics/screen_text.h"

#include <cmath>

#include "graphics/device.h"

namespace {

const uint32_t White = 0x00FFFFFF;
const uint32_t OpaqueWhite = 0xFFFFFFFF;

// Small font texture rectangle: glyph rows 1 ... 29 of 64.
const float SmallV0 = 1.0f / 64.0f;   // 0.015625
const float SmallV1 = 29.0f / 64.0f;  // 0.453125
// Large digits: rows 60.5 ... 87.5 of 256.
const float DigitV0 = 0.236328125f;
const float DigitV1 = 0.341796875f;

// The needle's outline in pixels about its pivot (x right, y down), in
// drawing order; its texels lie at (px + 100, py + 5) in the 128 x 128 Tacho1.tga.
const float NeedleOutline[4][2] = {{-4, 0}, {0, -5}, {4, 0}, {0, 47}};

ScreenVertex vertex(float x, float y, uint32_t colour, float u, float v) {
  return ScreenVertex{x, y, 0.0f, 1.0f, colour, 0, u, v};
}

// Two triangles over the rectangle in the order top-left, top-right,
// bottom-left, top-right, bottom-right, bottom-left.
void write_quad(ScreenVertex* out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                uint32_t colour) {
  out[0] = vertex(x0, y0, colour, u0, v0);
  out[1] = vertex(x1, y0, colour, u1, v0);
  out[2] = vertex(x0, y1, colour, u0, v1);
  out[3] = vertex(x1, y0, colour, u1, v0);
  out[4] = vertex(x1, y1, colour, u1, v1);
  out[5] = vertex(x0, y1, colour, u0, v1);
}

ScreenVertex* batch_vertices() { return reinterpret_cast<ScreenVertex*>(ScreenBatch.write); }

// Stream, vertex format and the states every screen primitive shares: no
// shaders, fog, specular, lighting or depth; the sampler of stage 0 as the
// sprite sets it (wrap, bilinear, no mip levels), so a glyph never samples a
// smaller level or a state the scene left behind; stage 1 off.
void set_screen_state(PlatTexture* texture) {
  begin_fixed_function_pass(&ScreenBatch, PLAT_VERTEX_SCREEN, texture);
  // Pre-transformed, unlit, unfogged vertex colours over everything.
  static const StateSetting ScreenStates[] = {
      render_state(PLAT_RS_FOG, 0),
      render_state(PLAT_RS_SPECULAR, 0),
      render_state(PLAT_RS_LIGHTING, 0),
      render_state(PLAT_RS_COLOUR_VERTEX, 1),
      render_state(PLAT_RS_DEPTH_WRITE, 0),
      render_state(PLAT_RS_DEPTH_TEST, 0),
  };
  set_states(ScreenStates);
  plat_gfx_set_stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE);
  plat_gfx_set_stage_state(1, PLAT_TSS_ALPHA_OP, PLAT_OP_DISABLE);
  plat_gfx_set_stage_state(0, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(0, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_NONE);
}

// Stage 0's combiner: colour = texture (x diffuse when modulate), alpha =
// texture (x diffuse alpha when modulate_alpha).
void set_stage0(bool modulate, bool modulate_alpha) {
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, modulate ? PLAT_OP_MODULATE : PLAT_OP_SELECT_ARG1);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_DIFFUSE);
  plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_OP, modulate_alpha ? PLAT_OP_MODULATE : PLAT_OP_SELECT_ARG1);
  plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_ARG1, PLAT_ARG_TEXTURE);
  plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_ARG2, PLAT_ARG_DIFFUSE);
}

// Premultiplied alpha: source + destination x (1 - source alpha).
void set_premultiplied_blend() {
  // Colour + (1 - alpha) x what is below.
  static const StateSetting PremultipliedBlend[] = {
      render_state(PLAT_RS_ALPHA_TEST, 0),
      render_state(PLAT_RS_ALPHA_BLEND, 1),
      render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ONE),
      render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_INV_SRC_ALPHA),
  };
  set_states(PremultipliedBlend);
}

// Closes the batch with count vertices and draws them as triangles; an empty
// batch draws nothing.
bool draw_batch(int32_t count) {
  ScreenBatch.count = count;
  end_batch(ScreenBatch);
  return count > 0;
}

}  // namespace

void draw_text(const char* text, int32_t x, int32_t y, uint32_t colour) {
  if (!text || !begin_screen_batch()) return;
  // A batch never runs past the buffer's end: glyphs beyond its room are left out.
  int32_t room = batch_room(ScreenBatch);
  ScreenVertex* out = batch_vertices();
  int32_t n = 0;
  float px = float(x), py = float(y);
  for (const char* c = text; *c && n + 6 <= room; c++) {
    int32_t ch = uint8_t(*c);
    if (ch < 32 || ch >= 96) continue;
    float u0 = (float((ch - 32) * 8) + 0.5f) / 512.0f;
    write_quad(out + n, px, py, px + SmallGlyphWidth, py + SmallGlyphHeight, u0, SmallV0, u0 + 8.0f / 512.0f,
               SmallV1, colour);
    n += 6;
    px += SmallGlyphWidth;
  }
  if (!draw_batch(n)) return;
  set_screen_state(FontTexture);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
  set_stage0(true, false);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_REF, 128);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_FUNC, PLAT_CMP_GREATER_EQUAL);
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(ScreenBatch.first), uint32_t(n / 3));
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 0);
}

void draw_text_white(const char* text, int32_t x, int32_t y) { draw_text(text, x, y, White); }

void draw_digits(const char* text, int32_t x, int32_t y) {
  if (!text || !begin_screen_batch()) return;
  int32_t room = batch_room(ScreenBatch);
  ScreenVertex* out = batch_vertices();
  int32_t n = 0;
  float px = float(x), py = float(y);
  for (const char* c = text; *c && n + 6 <= room; c++) {
    int32_t ch = uint8_t(*c);
    if (ch < 48 || ch > 59) continue;
    float u0 = (float(ch * 19 - 912) + 0.5f) / 256.0f;
    write_quad(out + n, px, py, px + DigitWidth, py + DigitHeight, u0, DigitV0, u0 + 19.0f / 256.0f, DigitV1,
               OpaqueWhite);
    n += 6;
    px += ch == ':' ? DigitColonAdvance : DigitWidth;
  }
  if (!draw_batch(n)) return;
  set_screen_state(FontBigTexture);
  set_stage0(false, false);
  set_premultiplied_blend();
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(ScreenBatch.first), uint32_t(n / 3));
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
}

void draw_sprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tx0, int32_t ty0, int32_t tx1,
                 int32_t ty1, bool mirror, uint32_t colour, PlatTexture* texture) {
  int32_t w = 0, h = 0;
  if (!texture || !plat_texture_level_size(texture, 0, &w, &h) || w <= 0 || h <= 0) return;
  if (!begin_screen_batch()) return;
  int32_t n = 0;
  if (batch_room(ScreenBatch) >= 6) {
    float left = (float(mirror ? tx1 : tx0) + 0.5f) / float(w);
    float right = (float(mirror ? tx0 : tx1) + 0.5f) / float(w);
    float top = (float(ty0) + 0.5f) / float(h);
    float bottom = (float(ty1) + 0.5f) / float(h);
    write_quad(batch_vertices(), float(x), float(y), float(x) + float(width), float(y) + float(height), left, top,
               right, bottom, colour);
    n = 6;
  }
  if (!draw_batch(n)) return;
  set_screen_state(texture);
  set_stage0(true, true);
  set_premultiplied_blend();
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(ScreenBatch.first), 2);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
}

void draw_needle(int32_t x, int32_t y, float angle) {
  if (!begin_screen_batch()) return;
  int32_t n = 0;
  if (batch_room(ScreenBatch) >= 6) {
    float c = std::cos(angle), s = std::sin(angle);
    ScreenVertex p[4];
    for (int32_t i = 0; i < 4; i++) {
      float px = NeedleOutline[i][0], py = NeedleOutline[i][1];
      p[i] = vertex(float(x) + px * c - py * s, float(y) + px * s + py * c, OpaqueWhite, (px + 100.0f) / 128.0f,
                    (py + 5.0f) / 128.0f);
    }
    ScreenVertex* out = batch_vertices();
    const int32_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i = 0; i < 6; i++) out[i] = p[order[i]];
    n = 6;
  }
  if (!draw_batch(n)) return;
  set_screen_state(TachoTexture);
  set_stage0(false, false);
  set_premultiplied_blend();
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(ScreenBatch.first), 2);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
}
