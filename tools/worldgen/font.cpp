// TrueType text through stb_truetype, and the screen font atlases.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_TRUETYPE_STATIC
#include <stb/stb_truetype.h>

#include "tools/worldgen/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/plat_files.h"

namespace worldgen {

const char* const MonoBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
const char* const SansBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct LoadedFont {
  std::vector<unsigned char> data;
  stbtt_fontinfo info;
  bool ok = false;
};

// Fonts read so far, by path; read once per process.
static std::map<std::string, LoadedFont> Fonts;

static const LoadedFont* font(const char* path) {
  auto it = Fonts.find(path);
  if (it != Fonts.end()) return it->second.ok ? &it->second : nullptr;
  LoadedFont& f = Fonts[path];
  FILE* file = plat_fopen(path, "rb");
  if (!file) {
    // Where the system has no such font (Windows): the copy in the fonts
    // folder beside the program.
    const char* base = strrchr(path, '/');
    std::string beside = plat_program_folder() + "/fonts/" + (base ? base + 1 : path);
    file = plat_fopen(beside.c_str(), "rb");
  }
  if (!file) return nullptr;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, file)) > 0) f.data.insert(f.data.end(), buf, buf + n);
  fclose(file);
  int offset = f.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f.data.data(), 0);
  f.ok = offset >= 0 && stbtt_InitFont(&f.info, f.data.data(), offset) != 0;
  return f.ok ? &f : nullptr;
}

bool draw_font_text(Image* img, const char* font_path, const std::string& text, double x, double y, double em,
                    double x_scale, const Rgba& colour, double* width) {
  const LoadedFont* f = font(font_path);
  if (!f) return false;
  float sy = stbtt_ScaleForMappingEmToPixels(&f->info, float(em)), sx = float(sy * x_scale);
  double pen = x;
  for (size_t i = 0; i < text.size(); i++) {
    int cp = (unsigned char)text[i];
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&f->info, cp, &advance, &lsb);
    float shift_x = float(pen - std::floor(pen)), shift_y = float(y - std::floor(y));
    int w = 0, h = 0, xo = 0, yo = 0;
    unsigned char* bmp = stbtt_GetCodepointBitmapSubpixel(&f->info, sx, sy, shift_x, shift_y, cp, &w, &h, &xo, &yo);
    if (img && bmp) {
      for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
          blend_pixel(img, int(std::floor(pen)) + xo + c, int(std::floor(y)) + yo + r, colour, bmp[r * w + c] / 255.0);
    }
    if (bmp) stbtt_FreeBitmap(bmp, nullptr);
    pen += advance * sx;
    if (i + 1 < text.size()) pen += stbtt_GetCodepointKernAdvance(&f->info, cp, (unsigned char)text[i + 1]) * sx;
  }
  if (width) *width = pen - x;
  return true;
}

double font_text_width(const char* font_path, const std::string& text, double em, double x_scale) {
  double w = -1;
  if (!draw_font_text(nullptr, font_path, text, 0, 0, em, x_scale, rgb(0, 0, 0), &w)) return -1;
  return w;
}

bool build_small_font(Image* out) {
  *out = Image(512, 64, {1, 1, 1, 0});
  // A cell shows 7 texel columns (the 8th is the next cell's gap) and 28
  // rows that the screen shows as 14 pixels. Each glyph is drawn at that
  // screen size (11.5 pixels per em, baseline at 11) and every row stored
  // twice, so whichever of a pair the screen samples it sees the same
  // pixels; coverage becomes solid from 0.4 on, for the alpha test.
  const double em = 11.5;
  for (int ch = 32; ch <= 95; ch++) {
    std::string s(1, char(ch));
    double w = font_text_width(MonoBoldFontPath, s, em, 1.0);
    if (w < 0) return false;
    Image cell(8, 16, {1, 1, 1, 0});
    // Whole-pixel position keeps vertical stems on single columns.
    double x = 1 + std::floor((7 - w) / 2 + 0.5);
    draw_font_text(&cell, MonoBoldFontPath, s, x, 11, em, 1.0, {1, 1, 1, 1});
    for (int y = 0; y < 14; y++) {
      for (int c = 1; c < 8; c++) {
        float a = cell.at(c, y).a >= 0.4f ? 1.0f : 0.0f;
        out->at((ch - 32) * 8 + c, 1 + 2 * y) = {1, 1, 1, a};
        out->at((ch - 32) * 8 + c, 2 + 2 * y) = {1, 1, 1, a};
      }
    }
  }
  return true;
}

bool build_big_digits(Image* out) {
  *out = Image(256, 256, {0, 0, 0, 0});
  const double em = 27;
  for (int k = 0; k < 12; k++) {
    std::string s(1, char('0' + k));
    double w = font_text_width(MonoBoldFontPath, s, em, 1.0);
    if (w < 0) return false;
    // Digits centred in their 19 columns; ':' and ';' sit in the first 8,
    // since the pen moves on only 8 pixels after a colon.
    double x = k < 10 ? k * 19 + (19 - w) / 2 : k * 19 + (8 - w) / 2 + 0.5;
    Image glyph(256, 256, {0, 0, 0, 0});
    draw_font_text(&glyph, MonoBoldFontPath, s, x, 83, em, 1.0, {1, 1, 1, 1});
    // A dark rim one texel wide under the white glyph keeps it readable over
    // bright scenes.
    int x0 = k * 19 + 1, x1 = k * 19 + 18;
    for (int y = 61; y <= 86; y++) {
      for (int c = x0; c <= x1; c++) {
        float core = glyph.at(c, y).a, rim = 0;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) rim = std::max(rim, glyph.at(c + dx, y + dy).a);
        // White over the rim, premultiplied.
        out->at(c, y) = {core, core, core, core + rim * 0.6f * (1 - core)};
      }
    }
  }
  return true;
}

}  // namespace worldgen
