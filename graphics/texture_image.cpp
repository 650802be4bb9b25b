// Targa images in memory for the texture packer.
#include "graphics/texture_image.h"

#include "common/sizes_and_names.h"

#include <vector>

// Only 16-bit images keep 2 bytes per pixel in memory; 24-bit and 32-bit images both take 4, so a
// 24-bit row is widened as it is read.
int32_t targa_pixel_bytes(int32_t bits) { return bits == 16 ? 2 : 4; }

bool read_targa_header(FILE* f, int32_t* width, int32_t* height, int32_t* bits) {
  uint8_t h[18];
  if (fread(h, 1, sizeof h, f) != sizeof h) return false;
  // Width and height are little-endian 16-bit values at offsets 12 and 14, taken as signed, so a
  // value of 0x8000 or more comes out negative before the power-of-two check.
  int32_t w = int16_t(uint16_t(h[12] | (h[13] << 8)));
  int32_t ht = int16_t(uint16_t(h[14] | (h[15] << 8)));
  int32_t b = h[16];
  if (h[0] != 0 || h[1] != 0 || h[2] != 2) return false;
  if (b != 16 && b != 24 && b != 32) return false;
  if (!is_power_of_two(w) || !is_power_of_two(ht)) return false;
  *width = w;
  *height = ht;
  *bits = b;
  return true;
}

bool read_targa_rows(FILE* f, TargaImage* image) {
  const int32_t w = image->width, h = image->height;
  // File and memory strides differ for 24-bit images: a 64-pixel row reads 192 bytes from the file
  // and fills 256 in memory.
  const int32_t file_bytes = image->bits / 8;
  const int32_t mem_bytes = targa_pixel_bytes(image->bits);
  std::vector<uint8_t> row(size_t(w) * size_t(file_bytes));
  for (int32_t r = 0; r < h; r++) {
    if (fread(row.data(), 1, row.size(), f) != row.size()) return false;
    // File row r lands in memory row h - 1 - r, so with h = 4 the first row read becomes row 3.
    uint8_t* out = image->pixels + size_t(h - 1 - r) * size_t(w) * size_t(mem_bytes);
    if (image->bits == 24) {
      for (int32_t x = 0; x < w; x++) {
        out[x * 4 + 0] = row[size_t(x) * 3 + 0];
        out[x * 4 + 1] = row[size_t(x) * 3 + 1];
        out[x * 4 + 2] = row[size_t(x) * 3 + 2];
        out[x * 4 + 3] = 0;
      }
    } else {
      // For 16 and 32 bits the file and memory layouts match, so row.size() equals the memory row
      // and the bytes are copied as they are.
      for (size_t i = 0; i < row.size(); i++) out[i] = row[i];
    }
  }
  return true;
}

uint32_t targa_average_colour(const TargaImage& image) {
  // The 64-bit count and sums keep a 16384 x 16384 image of 255s (a sum near 6.8e10) from
  // overflowing.
  const uint64_t n = uint64_t(image.width) * uint64_t(image.height);
  if (n == 0) return 0;
  uint64_t r = 0, g = 0, b = 0;
  if (image.bits == 16) {
    for (uint64_t i = 0; i < n; i++) {
      uint32_t p = uint32_t(image.pixels[i * 2]) | (uint32_t(image.pixels[i * 2 + 1]) << 8);
      r += (p >> 10) & 31;
      g += (p >> 5) & 31;
      b += p & 31;
    }
    // Times 8 maps a 5-bit channel onto 8 bits, so a full 31 averages to 248, not 255.
    r *= 8;
    g *= 8;
    b *= 8;
  } else {
    for (uint64_t i = 0; i < n; i++) {
      // Memory order is blue, green, red, alpha; alpha is not averaged.
      b += image.pixels[i * 4 + 0];
      g += image.pixels[i * 4 + 1];
      r += image.pixels[i * 4 + 2];
    }
  }
  // Each mean truncates: two pixels with red 255 and 0 give 127.
  return uint32_t((r / n) << 16 | (g / n) << 8 | (b / n));
}

// Every output pixel is written at or before the first input pixel it reads,
// and later outputs read only later inputs, so the filter works in place.
void targa_shrink(TargaImage* image) {
  // Powers of two halve exactly; a side of 1 halves to 0 and the loops write nothing.
  const int32_t w = image->width, nw = w / 2, nh = image->height / 2;
  uint8_t* px = image->pixels;
  if (image->bits == 16) {
    auto at = [px](size_t i) { return uint32_t(px[i * 2]) | (uint32_t(px[i * 2 + 1]) << 8); };
    for (int32_t y = 0; y < nh; y++) {
      for (int32_t x = 0; x < nw; x++) {
        // The block is the pixel at (2x, 2y), its right neighbour and the two pixels one row of w
        // below them.
        size_t i0 = size_t(2 * y) * size_t(w) + size_t(2 * x), i1 = i0 + 1, i2 = i0 + size_t(w), i3 = i2 + 1;
        uint32_t p[4] = {at(i0), at(i1), at(i2), at(i3)};
        uint32_t r = 0, g = 0, b = 0;
        for (uint32_t v : p) {
          r += (v >> 10) & 31;
          g += (v >> 5) & 31;
          b += v & 31;
        }
        // With channel sums of 6, red becomes 2 but blue becomes 1; bit 15 of the result is always
        // 0.
        uint32_t out = ((r + 2) / 4) << 10 | ((g + 2) / 4) << 5 | (b / 4);
        size_t o = size_t(y) * size_t(nw) + size_t(x);
        px[o * 2] = uint8_t(out);
        px[o * 2 + 1] = uint8_t(out >> 8);
      }
    }
  } else {
    for (int32_t y = 0; y < nh; y++) {
      for (int32_t x = 0; x < nw; x++) {
        size_t i0 = size_t(2 * y) * size_t(w) + size_t(2 * x), i1 = i0 + 1, i2 = i0 + size_t(w), i3 = i2 + 1;
        uint8_t out[4];
        for (int32_t c = 0; c < 4; c++) {
          uint32_t s = uint32_t(px[i0 * 4 + c]) + px[i1 * 4 + c] + px[i2 * 4 + c] + px[i3 * 4 + c];
          // Channel 0 is blue and truncates; green, red and alpha round, so a sum of 10 gives blue
          // 2 and the others 3.
          out[c] = uint8_t(c == 0 ? s / 4 : (s + 2) / 4);
        }
        size_t o = size_t(y) * size_t(nw) + size_t(x);
        for (int32_t c = 0; c < 4; c++) px[o * 4 + c] = out[c];
      }
    }
  }
  // The size changes only after filtering, because the loops use the old w as the stride of the
  // input rows.
  image->width = nw;
  image->height = nh;
}
