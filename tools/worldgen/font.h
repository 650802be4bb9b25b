// Text painted into textures with a TrueType font (stb_truetype), and the two
// screen font atlases: the small font (Font1.tga) and the large digits
// (Font1_big.tga), laid out where the screen text draws its glyphs from.
#pragma once
#include <string>

#include "tools/worldgen/image.h"

namespace worldgen {

// Debian's fonts-dejavu-core.
extern const char* const MonoBoldFontPath;
extern const char* const SansBoldFontPath;

// Paints text with its baseline at y, starting at x (pixels). em is the font
// size in pixels, x_scale stretches horizontally (1 = as designed). Returns
// false when the font file cannot be read. The advance in pixels goes to
// *width when given.
bool draw_font_text(Image* img, const char* font_path, const std::string& text, double x, double y, double em,
                    double x_scale, const Rgba& colour, double* width = nullptr);
// Width of the text in pixels without painting; -1 when the font is missing.
double font_text_width(const char* font_path, const std::string& text, double em, double x_scale);

// Small font, 512 x 64: the glyph of code ch (32 ... 95) in the 8 texel wide
// cell from column (ch - 32) x 8, rows 1 ... 28 (the screen shows them as 14
// pixels, so each pixel row is stored twice). White; alpha 0 or 1 for the
// screen text's alpha test.
bool build_small_font(Image* out);
// Large digits, 256 x 256: codes 48 ... 59 ("0" ... "9", ":", ";") in 19
// texel cells from column 0, rows 60 ... 87 (shown 19 x 26 pixels). White
// with a soft dark edge, premultiplied alpha.
bool build_big_digits(Image* out);

}  // namespace worldgen
