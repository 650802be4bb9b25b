// RGBA images that worldgen paints its textures into, simple anti-aliased
// drawing, and the Targa file form the texture loader accepts (uncompressed
// true colour, rows stored bottom-up).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

struct Rgba {
  float r, g, b, a;  // 0 ... 1, not premultiplied
};

// Pixel (0, 0) is the top-left corner; rows are kept top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> px;
  Image() = default;
  Image(int w, int h, Rgba fill);
  Rgba& at(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
  const Rgba& at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
  // The pixel with x and y wrapped into the image (for tiling textures).
  Rgba& wrapped(int x, int y);
};

struct Point2 {
  double x, y;
};

Rgba rgb(int r, int g, int b, float a = 1.0f);  // from 0 ... 255 channels
Rgba mix(const Rgba& a, const Rgba& b, double t);

// Paints colour over pixel (x, y) with coverage c (0 ... 1) times the
// colour's alpha ("over" compositing). Outside the image nothing happens.
void blend_pixel(Image* img, int x, int y, const Rgba& colour, double c);
// Fills a polygon (any winding, even-odd rule) with 4 x 4 samples per pixel.
void fill_polygon(Image* img, const std::vector<Point2>& poly, const Rgba& colour);
// Anti-aliased disc and ring (inner radius r0, outer r1); centres in pixels.
void fill_disc(Image* img, double cx, double cy, double r, const Rgba& colour);
void fill_ring(Image* img, double cx, double cy, double r0, double r1, const Rgba& colour);
// A straight stroke of the given width with square ends.
void draw_line(Image* img, double x0, double y0, double x1, double y1, double width, const Rgba& colour);
void fill_rect(Image* img, double x0, double y0, double x1, double y1, const Rgba& colour);

// Multiplies the colour channels by alpha, for textures drawn with the
// blending "source one, destination inverse source alpha".
void premultiply(Image* img);
// Gives fully transparent pixels the colour of their nearest opaque
// neighbourhood, so filtering and block compression show no dark fringes.
void bleed_colour(Image* img);

// Targa file: 24 bits (blue, green, red) or 32 bits (with alpha), bottom row first.
std::string tga_bytes(const Image& img, int bits);

}  // namespace worldgen
