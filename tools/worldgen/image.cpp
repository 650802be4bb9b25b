// Image painting and Targa encoding.
#include "tools/worldgen/image.h"

#include <algorithm>
#include <cmath>

#include "tools/worldgen/output.h"

namespace worldgen {

// The pixel count is formed in size_t so w × h cannot overflow int.
Image::Image(int w, int h, Rgba fill) : width(w), height(h), px(size_t(w) * size_t(h), fill) {}

Rgba& Image::wrapped(int x, int y) {
  // C++ % keeps the sign of x, so negatives need one more width. For example, x = -1 with width 64
  // gives -1, then 63.
  x %= width;
  y %= height;
  if (x < 0) x += width;
  if (y < 0) y += height;
  return at(x, y);
}

Rgba rgb(int r, int g, int b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

Rgba mix(const Rgba& a, const Rgba& b, double t) {
  float u = float(t);
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

void blend_pixel(Image* img, int x, int y, const Rgba& colour, double c) {
  if (x < 0 || y < 0 || x >= img->width || y >= img->height || c <= 0) return;
  // s is the effective opacity: coverage clamped to 1, times the colour's alpha.
  float s = float(std::min(1.0, c)) * colour.a;
  Rgba& d = img->at(x, y);
  // This is straight-alpha "over": colours are weighted as if premultiplied, then divided by out_a
  // to return to straight form. For example, s = 0.5 over opaque black gives alpha 1 and half the
  // colour.
  float out_a = s + d.a * (1 - s);
  // When both source and destination are fully transparent, the colour is kept with alpha 0 rather
  // than dividing by zero.
  if (out_a <= 0) {
    d = {colour.r, colour.g, colour.b, 0};
    return;
  }
  d.r = (colour.r * s + d.r * d.a * (1 - s)) / out_a;
  d.g = (colour.g * s + d.g * d.a * (1 - s)) / out_a;
  d.b = (colour.b * s + d.b * d.a * (1 - s)) / out_a;
  d.a = out_a;
}

// Even-odd test by casting a ray toward +x. Edges whose ends lie on the same side of y are
// skipped, so horizontal edges never divide by zero.
static bool inside(const std::vector<Point2>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > y) != (poly[j].y > y)) {
      double xc = poly[j].x + (y - poly[j].y) * (poly[i].x - poly[j].x) / (poly[i].y - poly[j].y);
      if (x < xc) in = !in;
    }
  }
  return in;
}

void fill_polygon(Image* img, const std::vector<Point2>& poly, const Rgba& colour) {
  if (poly.size() < 3) return;
  double x0 = poly[0].x, x1 = x0, y0 = poly[0].y, y1 = y0;
  for (const Point2& p : poly) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  // The sampled area is the polygon's bounding box, clipped to the image.
  int ix0 = std::max(0, int(std::floor(x0))), ix1 = std::min(img->width - 1, int(std::ceil(x1)));
  int iy0 = std::max(0, int(std::floor(y0))), iy1 = std::min(img->height - 1, int(std::ceil(y1)));
  for (int y = iy0; y <= iy1; y++) {
    for (int x = ix0; x <= ix1; x++) {
      int hits = 0;
      // Samples sit at quarter-pixel centres, so coverage is hits / 16. For example, fill_rect
      // from x 0 to 2 fully covers columns 0 and 1 and leaves column 2 empty.
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++) hits += inside(poly, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
      if (hits) blend_pixel(img, x, y, colour, hits / 16.0);
    }
  }
}

void fill_ring(Image* img, double cx, double cy, double r0, double r1, const Rgba& colour) {
  // The box is widened by one pixel so edge pixels with partial coverage are sampled.
  int ix0 = std::max(0, int(std::floor(cx - r1 - 1))), ix1 = std::min(img->width - 1, int(std::ceil(cx + r1 + 1)));
  int iy0 = std::max(0, int(std::floor(cy - r1 - 1))), iy1 = std::min(img->height - 1, int(std::ceil(cy + r1 + 1)));
  for (int y = iy0; y <= iy1; y++) {
    for (int x = ix0; x <= ix1; x++) {
      int hits = 0;
      for (int sy = 0; sy < 4; sy++) {
        for (int sx = 0; sx < 4; sx++) {
          double dx = x + (sx + 0.5) / 4 - cx, dy = y + (sy + 0.5) / 4 - cy;
          double d2 = dx * dx + dy * dy;
          hits += d2 <= r1 * r1 && d2 >= r0 * r0;
        }
      }
      if (hits) blend_pixel(img, x, y, colour, hits / 16.0);
    }
  }
}

void fill_disc(Image* img, double cx, double cy, double r, const Rgba& colour) { fill_ring(img, cx, cy, 0, r, colour); }

void draw_line(Image* img, double x0, double y0, double x1, double y1, double width, const Rgba& colour) {
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  // (nx, ny) is the half-width offset perpendicular to the line; the quad ends exactly at the
  // endpoints.
  double nx = -dy / len * width / 2, ny = dx / len * width / 2;
  fill_polygon(img, {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, colour);
}

void fill_rect(Image* img, double x0, double y0, double x1, double y1, const Rgba& colour) {
  fill_polygon(img, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
}

void premultiply(Image* img) {
  for (Rgba& p : img->px) {
    p.r *= p.a;
    p.g *= p.a;
    p.b *= p.a;
  }
}

void bleed_colour(Image* img) {
  // Repeated dilation: each pass gives transparent pixels the mean colour of
  // their coloured 8-neighbours.
  int w = img->width, h = img->height;
  // A pixel counts as coloured when its alpha is above 0.02. Alpha itself is never changed.
  std::vector<uint8_t> known(size_t(w) * size_t(h));
  for (size_t i = 0; i < known.size(); i++) known[i] = img->px[i].a > 0.02f;
  for (int pass = 0; pass < 16; pass++) {
    // Pixels filled in a pass only feed the next pass, so each pass grows exactly one ring. After
    // 16 passes, pixels farther away keep their old colour.
    std::vector<uint8_t> next = known;
    bool changed = false;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        size_t i = size_t(y) * size_t(w) + size_t(x);
        if (known[i]) continue;
        float r = 0, g = 0, b = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) {
            int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            size_t j = size_t(yy) * size_t(w) + size_t(xx);
            if (!known[j]) continue;
            r += img->px[j].r;
            g += img->px[j].g;
            b += img->px[j].b;
            n++;
          }
        }
        if (n) {
          img->px[i].r = r / n;
          img->px[i].g = g / n;
          img->px[i].b = b / n;
          next[i] = 1;
          changed = true;
        }
      }
    }
    known.swap(next);
    if (!changed) break;
  }
}

// Rounds to the nearest of 0 to 255 and clamps values outside 0 to 1.
static uint8_t channel(float v) {
  float c = std::round(v * 255.0f);
  return uint8_t(c < 0 ? 0 : (c > 255 ? 255 : c));
}

// Writes an 18-byte Targa header followed by the raw pixels.
std::string tga_bytes(const Image& img, int bits) {
  ByteWriter w;
  w.u8(0);  // no identification field
  w.u8(0);  // no colour map
  w.u8(2);  // uncompressed true colour
  // The five colour-map specification bytes are unused here.
  w.zeros(5);
  w.u16(0);  // x origin
  w.u16(0);  // y origin
  w.u16(uint16_t(img.width));
  w.u16(uint16_t(img.height));
  w.u8(uint8_t(bits));
  // Descriptor bit 5 is left clear, so rows are read from the bottom. The loop below therefore
  // walks the top-first Image from its last row.
  w.u8(bits == 32 ? 8 : 0);  // alpha bits; origin bottom-left
  for (int y = img.height - 1; y >= 0; y--) {
    for (int x = 0; x < img.width; x++) {
      const Rgba& p = img.at(x, y);
      // Each pixel is stored as blue, green, red, then alpha when 32 bits.
      w.u8(channel(p.b));
      w.u8(channel(p.g));
      w.u8(channel(p.r));
      if (bits == 32) w.u8(channel(p.a));
    }
  }
  return w.s;
}

}  // namespace worldgen
