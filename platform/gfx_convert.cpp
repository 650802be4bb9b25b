// Filling a texture level from an image in memory: conversion between the
// uncompressed formats, the colour key, and DXT1 / DXT5 block compression.
#include "platform/gfx_internal.h"

#include <cstring>
#include <vector>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

// 5-bit channel to 8 bits with the top bits repeated below (31 -> 255).
static uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// One source texel as 0xAARRGGBB; the x formats count as opaque.
static uint32_t read_argb(const uint8_t* p, PlatFormat format) {
  // Bytes are read little-endian. For example, X1R5G5B5 bytes 0x1F, 0x7C give v = 0x7C1F, which is
  // red 31, green 0 and blue 31, and widen to 0xFFFF00FF.
  switch (format) {
    case PLAT_FORMAT_X1R5G5B5: {
      uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
      return 0xFF000000u | (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
    }
    case PLAT_FORMAT_X8R8G8B8:
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    // Any other format is read as four bytes in the order blue, green, red, alpha, with alpha kept
    // as stored.
    default:
      return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
}

// 16-bit texel: the unused top bit carries the alpha's top bit (set for
// opaque texels, clear for colour-keyed ones).
static void write_x1r5g5b5(uint8_t* p, uint32_t argb) {
  // Each channel keeps its top 5 bits. For example, 0xFF808080 becomes 0x8000 | 16 << 10 | 16 << 5
  // | 16 = 0xC210.
  uint32_t v = ((argb >> 16) & 0x8000u) | (((argb >> 19) & 31) << 10) | (((argb >> 11) & 31) << 5) | ((argb >> 3) & 31);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Stores the four bytes as blue, green, red, alpha, the same order read_argb's default case reads.
static void write_bgra(uint8_t* p, uint32_t argb) {
  p[0] = uint8_t(argb);
  p[1] = uint8_t(argb >> 8);
  p[2] = uint8_t(argb >> 16);
  p[3] = uint8_t(argb >> 24);
}

// The 4 x 4 block at (bx, by) as RGBA bytes; texels beyond a small level's
// edge repeat the last row and column.
static void gather_block(const std::vector<uint32_t>& img, int32_t w, int32_t h, int32_t bx, int32_t by,
                         uint8_t rgba[64]) {
  // Rows and columns past the edge clamp to h - 1 and w - 1. For a 2 x 2 level, texel rows 2 and 3
  // copy row 1. Each texel goes out in R, G, B, A byte order.
  for (int32_t y = 0; y < 4; y++) {
    int32_t sy = by * 4 + y < h ? by * 4 + y : h - 1;
    for (int32_t x = 0; x < 4; x++) {
      int32_t sx = bx * 4 + x < w ? bx * 4 + x : w - 1;
      uint32_t c = img[size_t(sy) * size_t(w) + size_t(sx)];
      uint8_t* o = rgba + (y * 4 + x) * 4;
      o[0] = uint8_t(c >> 16);
      o[1] = uint8_t(c >> 8);
      o[2] = uint8_t(c);
      o[3] = uint8_t(c >> 24);
    }
  }
}

// The 6-bit green widens as g << 2 | g >> 4, so 63 becomes 255 and 32 becomes 130.
static void rgb565(uint32_t c, int32_t out[3]) {
  out[0] = int32_t(expand5((c >> 11) & 31));
  out[1] = int32_t(((c >> 5) & 63) << 2 | ((c >> 5) & 63) >> 4);
  out[2] = int32_t(expand5(c & 31));
}

// DXT1 block with transparent texels (alpha below 128): the three-colour mode
// (first endpoint not above the second), index 3 = transparent black.
static void compress_dxt1_punch_through(const uint8_t rgba[64], uint8_t out[8]) {
  uint8_t opaque[64];
  // The first opaque texel stands in for transparent ones, so they cannot pull the endpoints
  // toward their colours.
  int32_t first = -1;
  for (int32_t i = 0; i < 16; i++)
    if (rgba[i * 4 + 3] >= 128) {
      first = i;
      break;
    }
  // Both endpoints 0 put the block in three-colour mode, and 0xFF bytes set every 2-bit index to
  // 3, so every texel decodes as transparent black.
  if (first < 0) {  // all transparent
    memset(out, 0, 4);
    memset(out + 4, 0xFF, 4);
    return;
  }
  // Endpoints from the opaque texels only.
  for (int32_t i = 0; i < 16; i++) {
    const uint8_t* src = rgba[i * 4 + 3] >= 128 ? rgba + i * 4 : rgba + first * 4;
    memcpy(opaque + i * 4, src, 4);
    opaque[i * 4 + 3] = 255;
  }
  uint8_t block[8];
  // Only the endpoints of this block are kept. The indices are chosen again below against the
  // three-colour palette.
  stb_compress_dxt_block(block, opaque, 0, STB_DXT_HIGHQUAL);
  uint32_t c0 = uint32_t(block[0]) | (uint32_t(block[1]) << 8);
  uint32_t c1 = uint32_t(block[2]) | (uint32_t(block[3]) << 8);
  // Ordering so that c0 <= c1 forces three-colour mode: decode_colours uses four colours only when
  // c0 > c1. Equal endpoints also give three-colour mode.
  if (c0 > c1) {
    uint32_t t = c0;
    c0 = c1;
    c1 = t;
  }
  int32_t p[3][3];
  rgb565(c0, p[0]);
  rgb565(c1, p[1]);
  // Entry 2 is the integer mean of the endpoints, the same value decode_colours rebuilds for
  // three-colour blocks.
  for (int32_t k = 0; k < 3; k++) p[2][k] = (p[0][k] + p[1][k]) / 2;
  uint32_t mask = 0;
  for (int32_t i = 0; i < 16; i++) {
    // Transparent texels keep index 3. Opaque ones take the nearest of entries 0 to 2 by squared
    // RGB distance, and on a tie the strict < keeps the lower index.
    uint32_t index = 3;
    if (rgba[i * 4 + 3] >= 128) {
      int32_t best = 0x7fffffff;
      for (uint32_t j = 0; j < 3; j++) {
        int32_t e = 0;
        for (int32_t k = 0; k < 3; k++) {
          int32_t d = int32_t(rgba[i * 4 + k]) - p[j][k];
          e += d * d;
        }
        if (e < best) {
          best = e;
          index = j;
        }
      }
    }
    // Texel i, counted row by row from the top left, takes bits 2i and 2i + 1. The mask is stored
    // little-endian in bytes 4 to 7.
    mask |= index << (2 * i);
  }
  out[0] = uint8_t(c0);
  out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1);
  out[3] = uint8_t(c1 >> 8);
  for (int32_t k = 0; k < 4; k++) out[4 + k] = uint8_t(mask >> (8 * k));
}

static void compress_level(const std::vector<uint32_t>& img, const GfxLevel& l, PlatFormat format) {
  // Block counts round up, so a width of 6 gives 2 blocks. Successive block rows are l.pitch bytes
  // apart.
  int32_t blocks_x = (l.width + 3) / 4, blocks_y = (l.height + 3) / 4;
  int32_t block_bytes = gfx_format_block_bytes(format);
  uint8_t rgba[64];
  for (int32_t by = 0; by < blocks_y; by++) {
    for (int32_t bx = 0; bx < blocks_x; bx++) {
      gather_block(img, l.width, l.height, bx, by, rgba);
      uint8_t* out = l.bits + size_t(by) * size_t(l.pitch) + size_t(bx) * size_t(block_bytes);
      // DXT5 keeps alpha inside the block, so stb's alpha mode handles it whole.
      if (format == PLAT_FORMAT_DXT5) {
        stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
        continue;
      }
      bool transparent = false;
      // A single texel with alpha below 128 sends the block through the punch-through path. Fully
      // opaque blocks use stb's ordinary four-colour encoding.
      for (int32_t i = 0; i < 16; i++) transparent |= rgba[i * 4 + 3] < 128;
      if (transparent) {
        compress_dxt1_punch_through(rgba, out);
      } else {
        stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
      }
    }
  }
}

PlatGfxResult plat_load_texture_level(PlatTexture* t, int32_t face, int32_t level, const void* source,
                                      PlatFormat source_format, int32_t source_pitch, int32_t width,
                                      int32_t height, uint32_t colour_key) {
  GfxLevel* l = gfx_texture_level(t, face, level);
  // A missing level, a null source or a level that is already locked is rejected before any work
  // is done.
  if (!l || !source || l->locked) return PLAT_GFX_INVALID_CALL;
  int32_t bytes = gfx_format_texel_bytes(source_format);
  // The image must match the level's size exactly and each source row must hold width texels. A
  // texel size of 0 marks a source format that cannot be read.
  if (bytes == 0 || width != l->width || height != l->height || source_pitch < width * bytes)
    return PLAT_GFX_INVALID_CALL;

  // Every texel is first converted to 0xAARRGGBB in this buffer. A failed allocation is reported
  // as out of memory rather than thrown.
  std::vector<uint32_t> img;
  try {
    img.resize(size_t(width) * size_t(height));
  } catch (...) {
    return PLAT_GFX_OUT_OF_MEMORY;
  }
  const uint8_t* src = static_cast<const uint8_t*>(source);
  for (int32_t y = 0; y < height; y++) {
    const uint8_t* row = src + size_t(y) * size_t(source_pitch);
    for (int32_t x = 0; x < width; x++) {
      uint32_t c = read_argb(row + x * bytes, source_format);
      // The key is compared after widening, so for the x formats it matches only with alpha 0xFF.
      // Matching texels become 0, transparent black, and a key of 0 turns keying off.
      if (colour_key != 0 && c == colour_key) c = 0;
      img[size_t(y) * size_t(width) + size_t(x)] = c;
    }
  }

  PlatLockedLevel locked;
  if (!plat_lock_texture(t, face, level, PLAT_LOCK_NORMAL, &locked)) return PLAT_GFX_INVALID_CALL;
  // For uncompressed targets, only X1R5G5B5 is written as 16 bits. Every other destination format
  // gets 32-bit BGRA.
  if (gfx_format_is_compressed(t->format)) {
    compress_level(img, *l, t->format);
  } else {
    for (int32_t y = 0; y < height; y++) {
      uint8_t* row = l->bits + size_t(y) * size_t(l->pitch);
      for (int32_t x = 0; x < width; x++) {
        uint32_t c = img[size_t(y) * size_t(width) + size_t(x)];
        if (t->format == PLAT_FORMAT_X1R5G5B5) write_x1r5g5b5(row + x * 2, c);
        else write_bgra(row + x * 4, c);
      }
    }
  }
  // Unlocks only after the writes above, so l->bits stays valid while they run.
  plat_unlock_texture(t, face, level);
  return PLAT_GFX_OK;
}

// ---------------------------------------------------------------------------
// Decoding DXT1 / DXT5 blocks to RGBA8, as S3TC decoders do: 5- and 6-bit
// channels widened with their top bits repeated, the two in-between colours
// at 1/3 and 2/3 (integer division), DXT1's three-colour blocks (colour 0 not
// above colour 1) with the half-way colour and transparent black, DXT5's
// alpha ramp of 8 or 6 steps (the latter with 0 and 255).

static void decode_colours(const uint8_t* b, bool three_allowed, uint8_t palette[4][4]) {
  uint32_t c0 = uint32_t(b[0]) | (uint32_t(b[1]) << 8), c1 = uint32_t(b[2]) | (uint32_t(b[3]) << 8);
  // Green is widened in place: ((c >> 3) & 0xFC) | ((c >> 9) & 3) equals g << 2 | g >> 4. For
  // example, 0x07E0 gives 0xFF.
  const uint32_t e[2][3] = {{expand5(c0 >> 11), ((c0 >> 3) & 0xFC) | ((c0 >> 9) & 3), expand5(c0 & 31)},
                            {expand5(c1 >> 11), ((c1 >> 3) & 0xFC) | ((c1 >> 9) & 3), expand5(c1 & 31)}};
  // DXT5 colour blocks never use three-colour mode, whatever the endpoint order.
  bool four = !three_allowed || c0 > c1;
  for (int k = 0; k < 3; k++) {
    palette[0][k] = uint8_t(e[0][k]);
    palette[1][k] = uint8_t(e[1][k]);
    // With red endpoints 255 and 0, four-colour mode gives 170 and 85. Three-colour mode gives 127
    // and transparent 0.
    palette[2][k] = uint8_t(four ? (2 * e[0][k] + e[1][k]) / 3 : (e[0][k] + e[1][k]) / 2);
    palette[3][k] = uint8_t(four ? (e[0][k] + 2 * e[1][k]) / 3 : 0);
  }
  palette[0][3] = palette[1][3] = palette[2][3] = 255;
  palette[3][3] = four ? 255 : 0;
}

static void decode_alphas(const uint8_t* b, uint8_t alpha[16]) {
  uint32_t a0 = b[0], a1 = b[1];
  uint64_t bits = 0;
  // The 48 index bits are gathered into one integer, and texel t's 3-bit code sits at bit 3t.
  for (int i = 0; i < 6; i++) bits |= uint64_t(b[2 + i]) << (8 * i);
  for (int t = 0; t < 16; t++) {
    uint32_t code = uint32_t(bits >> (3 * t)) & 7;
    uint32_t a;
    if (code == 0) a = a0;
    else if (code == 1) a = a1;
    else if (a0 > a1) a = (a0 * (8 - code) + a1 * (code - 1)) / 7;
    else if (code < 6) a = (a0 * (6 - code) + a1 * (code - 1)) / 5;
    else a = code == 6 ? 0 : 255;
    alpha[t] = uint8_t(a);
  }
}

bool gfx_decode_dxt(PlatFormat format, const uint8_t* blocks, uint32_t size, int32_t width, int32_t height,
                    uint8_t* rgba) {
  if (format != PLAT_FORMAT_DXT1 && format != PLAT_FORMAT_DXT5) return false;
  if (width <= 0 || height <= 0) return false;
  const uint32_t block_bytes = format == PLAT_FORMAT_DXT1 ? 8 : 16;
  const int32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
  // The size is checked in 64 bits before any block is read. For example, a 5 x 5 DXT1 image needs
  // 2 * 2 * 8 = 32 bytes.
  if (uint64_t(bw) * uint64_t(bh) * block_bytes > size) return false;
  for (int32_t by = 0; by < bh; by++)
    for (int32_t bx = 0; bx < bw; bx++) {
      // Blocks are tightly packed row by row, with no pitch.
      const uint8_t* b = blocks + (size_t(by) * size_t(bw) + size_t(bx)) * block_bytes;
      uint8_t alpha[16];
      bool dxt5 = format == PLAT_FORMAT_DXT5;
      if (dxt5) decode_alphas(b, alpha);
      // A DXT5 block is 8 alpha bytes followed by an 8-byte colour block.
      const uint8_t* colour = dxt5 ? b + 8 : b;
      uint8_t palette[4][4];
      decode_colours(colour, !dxt5, palette);
      uint32_t indices = uint32_t(colour[4]) | (uint32_t(colour[5]) << 8) | (uint32_t(colour[6]) << 16) |
                         (uint32_t(colour[7]) << 24);
      for (int32_t t = 0; t < 16; t++) {
        int32_t x = bx * 4 + (t & 3), y = by * 4 + (t >> 2);
        // Texels past the image edge are decoded but dropped, because rgba holds exactly width *
        // height pixels.
        if (x >= width || y >= height) continue;
        uint8_t* p = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
        const uint8_t* c = palette[(indices >> (2 * t)) & 3];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = dxt5 ? alpha[t] : c[3];
      }
    }
  return true;
}
