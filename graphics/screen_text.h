// Screen text and sprites in back-buffer pixels (x right, y down from the
// top-left corner): the small bitmap font, the large digits, a textured
// rectangle cut from any texture and the rev counter's needle. Each call fills
// its own batch of the screen vertex buffer and draws it at once.
#pragma once
#include <cstdint>

struct PlatTexture;

// Small font (Font1.tga, 512 x 64 texels): one 8-texel cell per code 32 ... 95
// from texel column 0, glyph rows 1 ... 28; drawn 8 x 14 pixels.
const int32_t SmallGlyphWidth = 8;
const int32_t SmallGlyphHeight = 14;
// Large digits (Font1_big.tga, 256 texels wide): codes 48 ... 59 ("0" ... "9",
// ":" and ";") in 19-texel cells from column 0; drawn 19 x 26 pixels.
const int32_t DigitWidth = 19;
const int32_t DigitHeight = 26;
// The pen moves this far after ":".
const int32_t DigitColonAdvance = 8;

// Text in the small font with the vertex colour 0xAARRGGBB (the texture's
// alpha decides coverage, alpha test at 128). Codes below 32 and from 96 up
// (lower case among them) are skipped and take no room.
void draw_text(const char* text, int32_t x, int32_t y, uint32_t colour);
// draw_text in white.
void draw_text_white(const char* text, int32_t x, int32_t y);
// Text in the large digits, blended with premultiplied alpha. Only codes
// 48 ... 59 are drawn; the others are skipped without advancing.
void draw_digits(const char* text, int32_t x, int32_t y);
// The texel rectangle (tx0, ty0) ... (tx1, ty1) of the texture's top level
// over the pixel rectangle (x, y) ... (x + width, y + height), modulated by
// colour and blended with premultiplied alpha. mirror swaps left and right
// texture coordinates. Nothing is drawn when the texture has no top level.
void draw_sprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tx0, int32_t ty0, int32_t tx1,
                 int32_t ty1, bool mirror, uint32_t colour, PlatTexture* texture);
// The needle of Tacho1.tga turned by angle (rad, clockwise on the screen)
// about its pivot at pixel (x, y); at angle 0 it points straight down.
void draw_needle(int32_t x, int32_t y, float angle);
