// Reads the screen text back from the draws the memory device recorded: each
// draw of the small font or the large digits becomes one line of text, decoded
// glyph by glyph from the texture rectangles of its quads.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_gfx.h"

struct ScreenVertexRecord {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(ScreenVertexRecord) == 32);

// The screen vertices of recorded draw i (empty when none were kept).
inline std::vector<ScreenVertexRecord> recorded_screen_vertices(int32_t i) {
  uint32_t bytes = 0;
  const uint8_t* p = plat_gfx_headless_draw_vertices(i, &bytes);
  std::vector<ScreenVertexRecord> v(bytes / sizeof(ScreenVertexRecord));
  if (p && !v.empty()) memcpy(v.data(), p, v.size() * sizeof(ScreenVertexRecord));
  return v;
}

enum class ScreenDrawKind { Text, Digits, Other };

// One recorded draw as the HUD's reader sees it.
struct ScreenLine {
  ScreenDrawKind kind;
  std::string text;     // decoded glyphs (Text and Digits)
  float x, y;           // top-left corner of the first quad, or of the first vertex
  uint32_t colour;      // diffuse colour of the first vertex
  PlatTexture* texture; // stage 0
  int32_t draw;         // index in the record
};

inline bool operator==(const ScreenLine& a, const ScreenLine& b) {
  return a.kind == b.kind && a.text == b.text && a.x == b.x && a.y == b.y && a.colour == b.colour;
}

// The character whose small-font cell starts at u (cells of 8 texels in 512,
// sampled from half a texel in).
inline char small_glyph(float u) { return char(32 + std::lround((u * 512.0f - 0.5f) / 8.0f)); }
// The same for the large digits (cells of 19 texels in 256).
inline char digit_glyph(float u) { return char(48 + std::lround((u * 256.0f - 0.5f) / 19.0f)); }

// Every recorded draw since the record started, decoded.
inline std::vector<ScreenLine> recorded_screen_lines(PlatTexture* font, PlatTexture* digits) {
  std::vector<ScreenLine> lines;
  for (int32_t i = 0; i < plat_gfx_headless_draw_count(); i++) {
    const PlatDrawRecord& d = plat_gfx_headless_draws()[i];
    std::vector<ScreenVertexRecord> v = recorded_screen_vertices(i);
    ScreenLine line = {ScreenDrawKind::Other, "", 0, 0, 0, d.textures[0], i};
    if (d.vertex_format == PLAT_VERTEX_SCREEN && !v.empty()) {
      line.x = v[0].x;
      line.y = v[0].y;
      line.colour = v[0].diffuse;
    }
    if (d.textures[0] && (d.textures[0] == font || d.textures[0] == digits)) {
      line.kind = d.textures[0] == font ? ScreenDrawKind::Text : ScreenDrawKind::Digits;
      for (size_t k = 0; k + 6 <= v.size(); k += 6)
        line.text += line.kind == ScreenDrawKind::Text ? small_glyph(v[k].u) : digit_glyph(v[k].u);
    }
    lines.push_back(line);
  }
  return lines;
}
