// Scenario textures from noise and simple shapes.
#include "tools/worldgen/world_textures.h"

#include <algorithm>
#include <cmath>

#include "tools/worldgen/font.h"
#include "tools/worldgen/noise.h"

namespace worldgen {

// Tiling noise over an image of size n: base cells across the image.
static double tile_noise(uint32_t seed, int x, int y, int n, int cells, int octaves) {
  // Scales pixel coordinates so the image spans `cells` noise units: with n 256 and cells 4, f is
  // 1/64 and column 128 samples at 2. `cells` is also passed on to `fractal_noise` after the
  // octave count.
  double f = double(cells) / n;
  return fractal_noise(seed, x * f, y * f, octaves, cells);
}

static Rgba shade(const Rgba& c, double k) {
  return {float(std::clamp(c.r * k, 0.0, 1.0)), float(std::clamp(c.g * k, 0.0, 1.0)), float(std::clamp(c.b * k, 0.0, 1.0)), c.a};
}

Image grass_texture(uint32_t seed) {
  Image img(256, 256, rgb(0, 0, 0));
  Rng rng(seed * 101 + 1);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      // broad (4 cells, 4 octaves) chooses between the two greens, and fine (64 cells) scales
      // brightness; 0.5 + 0.5 * broad turns broad -1, 0, 1 into mix weights 0, 0.5, 1.
      double broad = tile_noise(seed + 1, x, y, 256, 4, 4), fine = tile_noise(seed + 2, x, y, 256, 64, 2);
      Rgba c = mix(rgb(74, 108, 44), rgb(104, 132, 58), 0.5 + 0.5 * broad);
      img.at(x, y) = shade(c, 0.9 + 0.18 * fine);
    }
  }
  // Blades: short light and dark strokes, wrapped at the edges.
  for (int i = 0; i < 2600; i++) {
    // Each stroke is 2 ... 5 pixels long.
    int x = rng.below(256), y = rng.below(256), len = 2 + rng.below(4);
    double k = rng.uniform() < 0.5 ? 0.75 : 1.25;
    for (int j = 0; j < len; j++) {
      // i % 3 - 1 is -1, 0 or 1, so a blade leans left, stands upright or leans right, shifting
      // one column per three rows as it grows upwards. For example, j 3 with lean -1 lands one
      // column left.
      Rgba& p = img.wrapped(x + (j * (i % 3 - 1)) / 3, y - j);
      p = shade(p, k);
    }
  }
  return img;
}

Image dirt_texture(uint32_t seed) {
  Image img(256, 256, rgb(0, 0, 0));
  Rng rng(seed * 103 + 2);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      double broad = tile_noise(seed + 3, x, y, 256, 6, 4), fine = tile_noise(seed + 4, x, y, 256, 128, 1);
      Rgba c = mix(rgb(122, 102, 76), rgb(150, 134, 106), 0.5 + 0.5 * broad);
      img.at(x, y) = shade(c, 0.88 + 0.2 * fine);
    }
  }
  // Pebbles with a light top and a dark bottom edge.
  for (int i = 0; i < 700; i++) {
    // Pebble radius is 0.8 ... 2.4 px, so the 7 x 7 window around the centre holds every pebble.
    double x = rng.range(0, 256), y = rng.range(0, 256), r = rng.range(0.8, 2.4);
    Rgba c = mix(rgb(110, 104, 96), rgb(176, 168, 152), rng.uniform());
    for (int dy = -3; dy <= 3; dy++) {
      for (int dx = -3; dx <= 3; dx++) {
        double d = std::hypot(dx, dy);
        if (d > r) continue;
        Rgba& p = img.wrapped(int(x) + dx, int(y) + dy);
        // Replaces the pixel with the pebble colour and shades it by height in the disc: 1.1 at dy
        // = -r (top), falling to 0.85 at dy = r.
        p = shade(c, 1.1 - 0.25 * (dy + r) / (2 * r));
      }
    }
  }
  return img;
}

Image meadow_texture(uint32_t seed) {
  Image img(256, 256, rgb(0, 0, 0));
  Rng rng(seed * 107 + 3);
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      double broad = tile_noise(seed + 5, x, y, 256, 4, 4), fine = tile_noise(seed + 6, x, y, 256, 64, 2);
      Rgba c = mix(rgb(112, 122, 52), rgb(146, 146, 70), 0.5 + 0.5 * broad);
      img.at(x, y) = shade(c, 0.9 + 0.16 * fine);
    }
  }
  // Flowers: single light dots in a few colours.
  const Rgba flowers[] = {rgb(238, 232, 210), rgb(232, 204, 72), rgb(190, 120, 200)};
  for (int i = 0; i < 500; i++) {
    int x = rng.below(256), y = rng.below(256);
    // A flower is a single pixel in one of the three colours.
    img.wrapped(x, y) = flowers[rng.below(3)];
  }
  return img;
}

Image asphalt_texture(uint32_t seed, double road_width, double lane_width) {
  const int n = 256;
  Image img(n, n, rgb(0, 0, 0));
  // The whole road width spans the 256 columns: a 20 m road gives 12.8 px per metre.
  double px_per_m = n / road_width;
  for (int y = 0; y < n; y++) {
    for (int x = 0; x < n; x++) {
      // Metres from the road's centre at the pixel's centre, negative to the left.
      double lateral = (x + 0.5) / px_per_m - road_width / 2;
      // Darker bands where tyres run, 0.8 m either side of each lane's middle.
      double in_lane = std::fmod(std::fabs(lateral + 2.5 * lane_width) + 100 * lane_width, lane_width) - lane_width / 2;
      // A bump peaking at 1 where the distance from the lane middle is 0.8 m, falling to 1/e at
      // 0.55 m and 1.05 m.
      double track = std::exp(-std::pow((std::fabs(in_lane) - 0.8) / 0.25, 2));
      double grain = tile_noise(seed + 7, x, y, n, 128, 1), broad = tile_noise(seed + 8, x, y, n, 8, 3);
      double k = 0.92 + 0.12 * grain + 0.06 * broad - 0.06 * track;
      Rgba c = shade(rgb(74, 74, 78), k);
      // The same alpha for every asphalt pixel, so the glint is even across the road.
      c.a = 0.3f;
      img.at(x, y) = c;
    }
  }
  // Markings: edge lines 0.25 m wide at the lanes' outer edges, 0.15 m
  // dashed lines between the lanes (painted over the first third of the cycle).
  Rgba paint = rgb(226, 226, 218, 0.45f);
  for (int k = 0; k <= 5; k++) {
    // Boundary k lies at (k - 2.5) lane widths from the centre: k 0 and 5 are the outer edges of
    // the five lanes, and 1 ... 4 lie between lanes.
    double lateral = (k - 2.5) * lane_width;
    bool edge = k == 0 || k == 5;
    double half = (edge ? 0.25 : 0.15) / 2 * px_per_m;
    // For example, road 20 m and lane 3.5 m: k 0 gives lateral -8.75 m, a centre column of 16 px
    // and a half width of 1.6 px.
    double cx = (lateral + road_width / 2) * px_per_m;
    // Edge lines run the full height; dashes cover the rows above n / 3 (about 85 of 256).
    double y1 = edge ? n : n / 3.0;
    fill_rect(&img, cx - half, 0, cx + half, y1, paint);
  }
  return img;
}

Image clouds_texture(uint32_t seed) {
  Image img(256, 256, rgb(0, 0, 0));
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      double n = tile_noise(seed + 9, x, y, 256, 4, 6);
      // Below 0.02 the sky is clear; above 0.42 cloud covers it fully, with a smooth blend in
      // between.
      double cover = smoothstep(0.02, 0.42, n);
      // Thick parts are greyer underneath.
      double thick = smoothstep(0.3, 0.7, n);
      Rgba sky = rgb(78, 118, 182);
      Rgba cloud = mix(rgb(246, 248, 252), rgb(196, 202, 214), thick);
      img.at(x, y) = mix(sky, cloud, cover);
    }
  }
  return img;
}

Image panorama_texture(uint32_t seed) {
  Image img(256, 256, rgb(0, 0, 0));
  for (int y = 0; y < 256; y++) {
    // Row 0 of the image is the top: the zenith.
    double v = 1 - (y + 0.5) / 256;                  // 1 at the zenith, 0 at the nadir
    double elevation = (v - 0.5) * M_PI;             // radians above the horizon
    for (int x = 0; x < 256; x++) {
      // Tree-line height per column, in radians, from noise rows 0 and 7 only, so it varies around
      // the horizon but not with y. The base of 0.035 rad is about 2 degrees.
      double ridge = 0.035 + 0.03 * tile_noise(seed + 10, x, 0, 256, 8, 3) + 0.02 * tile_noise(seed + 11, x, 7, 256, 32, 2);
      Rgba c;
      if (elevation > ridge) {
        // The 0.6 power deepens the blue quickly with height: at 45 degrees t is about 0.66.
        double t = std::pow(std::clamp(elevation / (M_PI / 2), 0.0, 1.0), 0.6);
        c = mix(rgb(196, 214, 232), rgb(66, 104, 170), t);
      } else if (elevation > 0) {
        c = shade(rgb(58, 82, 46), 0.85 + 0.3 * tile_noise(seed + 12, x, y, 256, 64, 1));  // distant tree line
      } else {
        // Below the horizon the ground darkens linearly towards the nadir.
        double t = std::clamp(-elevation / (M_PI / 2), 0.0, 1.0);
        c = mix(rgb(98, 116, 64), rgb(60, 66, 40), t);
      }
      img.at(x, y) = c;
    }
  }
  return img;
}

Image panel_texture(int face) {
  Image img(128, 128, rgb(14, 14, 16));
  // A faint frame, then the symbol.
  fill_rect(&img, 3, 3, 125, 6, rgb(60, 62, 66));
  fill_rect(&img, 3, 122, 125, 125, rgb(60, 62, 66));
  fill_rect(&img, 3, 3, 6, 125, rgb(60, 62, 66));
  fill_rect(&img, 122, 3, 125, 125, rgb(60, 62, 66));
  if (face == 1) {
    Rgba red = rgb(236, 40, 28);
    // Two 17 px lines from corner to corner make the cross.
    draw_line(&img, 28, 28, 100, 100, 17, red);
    draw_line(&img, 100, 28, 28, 100, 17, red);
  } else if (face == 2) {
    Rgba green = rgb(52, 232, 72);
    // A shaft from row 18 to row 66, then a head narrowing to the point at row 110: the arrow
    // points down the image.
    fill_polygon(&img, {{53, 18}, {75, 18}, {75, 66}, {100, 66}, {64, 110}, {28, 66}, {53, 66}}, green);
  } else if (face == 3) {
    Rgba yellow = rgb(250, 206, 36);
    // A bar tapering from 20 px to 10 px wide, with a dot below it.
    fill_polygon(&img, {{54, 16}, {74, 16}, {69, 82}, {59, 82}}, yellow);
    fill_disc(&img, 64, 101, 10, yellow);
  }
  return img;
}

Image tree_texture(int kind, uint32_t seed) {
  Rng rng(seed * 109 + uint64_t(kind));
  // The oak is twice as wide as the other kinds; the background has alpha 0.
  int w = kind == 1 ? 256 : 128, h = 256;
  Image img(w, h, {0.2f, 0.3f, 0.15f, 0});
  double cx = w / 2.0;
  Rgba bark = kind == 2 ? rgb(222, 220, 212) : rgb(92, 70, 52);
  // Trunk from the bottom edge up into the crown.
  double trunk_w = kind == 1 ? 12 : (kind == 2 ? 6 : 7), trunk_top = kind == 0 ? 40 : 110;
  // A trapezoid from the bottom row up to trunk_top, narrowing to half width. The pine's trunk
  // rises to row 40; the others stop at row 110.
  fill_polygon(&img, {{cx - trunk_w / 2, 256}, {cx + trunk_w / 2, 256}, {cx + trunk_w / 4, trunk_top}, {cx - trunk_w / 4, trunk_top}}, bark);
  if (kind == 2)
    for (int i = 0; i < 14; i++) fill_rect(&img, cx - 3, 150 + i * 7 + rng.range(0, 3), cx + 3, 152 + i * 7 + rng.range(0, 3), rgb(40, 40, 36));
  auto leaf = [&](double x, double y, double r, const Rgba& base) {
    // Light from the upper left: brighter there, darker lower right.
    for (int dy = int(-r - 1); dy <= int(r + 1); dy++) {
      for (int dx = int(-r - 1); dx <= int(r + 1); dx++) {
        double d = std::hypot(dx, dy);
        if (d > r) continue;
        // Lit side at negative dx + dy (upper left): factor 1.4 there and 0.7 at the lower right,
        // plus a little noise.
        double lit = 1.05 - 0.35 * (dx + dy) / (2 * r) + 0.15 * value_noise(seed + 13, (x + dx) / 2.5, (y + dy) / 2.5);
        // Alpha (r - d) * 1.5 softens the rim: full inside r - 2/3. With r 3, d 2.5 gives 0.75.
        blend_pixel(&img, int(x) + dx, int(y) + dy, shade(base, lit), std::min(1.0, (r - d) * 1.5));
      }
    }
  };
  if (kind == 0) {
    // Pine: drooping tiers of branches widening downwards, needles on top.
    Rgba needles = rgb(40, 70, 42);
    // 17 tiers, rows 10 ... 218, 13 px apart.
    for (double y = 10; y < 226; y += 13) {
      // Half width grows from 4 px at the top tier to about 56 px at the lowest.
      double half = 4 + (y - 10) / 216 * 54;
      std::vector<Point2> tier = {{cx, y - 8}};
      for (int k = 0; k <= 8; k++) {
        double u = -1 + k / 4.0;
        // Nine points across u -1 ... 1, drooping 4 px more towards the tips, plus jitter; the
        // apex sits 8 px above y.
        tier.push_back({cx + u * half, y + 9 + 4 * std::fabs(u) + rng.range(-2, 2)});
      }
      fill_polygon(&img, tier, shade(needles, rng.range(0.8, 1.0)));
      for (int i = 0; i < int(half * 1.5); i++) {
        double u = rng.range(-1, 1);
        leaf(cx + u * half * 0.9, y + rng.range(-4, 8) + 4 * std::fabs(u), rng.range(1.5, 3), needles);
      }
    }
  } else if (kind == 1) {
    // Oak: a round crown of overlapping leaf clusters.
    Rgba leaves = rgb(58, 92, 40);
    for (int i = 0; i < 520; i++) {
      // The square root of a uniform value spreads the clusters evenly over the disc area instead
      // of bunching them at the centre.
      double a = rng.range(0, 2 * M_PI), r = 100 * std::sqrt(rng.uniform());
      double x = cx + r * std::cos(a) * 1.1, y = 112 + r * std::sin(a) * 0.95;
      leaf(x, y, rng.range(5, 10), leaves);
    }
  } else {
    // Birch: slim, light, sparse.
    Rgba leaves = rgb(104, 140, 60);
    for (int i = 0; i < 360; i++) {
      double a = rng.range(0, 2 * M_PI), r = std::sqrt(rng.uniform());
      double x = cx + r * std::cos(a) * 46, y = 100 + r * std::sin(a) * 88;
      leaf(x, y, rng.range(3, 6), leaves);
    }
  }
  bleed_colour(&img);
  return img;
}

Image building_texture(int kind, uint32_t seed) {
  Image img(128, 128, rgb(0, 0, 0));
  for (int y = 0; y < 128; y++) {
    for (int x = 0; x < 128; x++) {
      // The seed differs per kind.
      double n = tile_noise(seed + 14 + uint32_t(kind), x, y, 128, 16, 2);
      Rgba c;
      switch (kind) {
        case 0: c = shade(rgb(222, 212, 186), 0.95 + 0.06 * n); break;
        case 1: {
          // Bricks 0.25 m x 0.07 m (a 4 m tile is 128 texels): 8 x 2.2 texels.
          int row = y / 4, off = (row % 2) * 4;
          bool joint = y % 4 == 0 || (x + off) % 8 == 0;
          c = joint ? rgb(170, 164, 150) : shade(rgb(150, 70, 50), 0.9 + 0.15 * n);
          break;
        }
        case 2: {
          // A dark gap every 16 columns separates the planks; the sine adds streaks along them.
          bool gap = x % 16 == 0;
          c = gap ? rgb(70, 24, 20) : shade(rgb(142, 40, 32), 0.9 + 0.12 * n + 0.05 * std::sin(y * 0.7 + x));
          break;
        }
        case 3: {
          // Tile rows with a shadow at each row's lower edge.
          int ry = y % 16, off = (y / 16) % 2 * 8;
          // Brightness falls from 1 at a row's top to 0.65 at its 15th texel, with an extra 0.25
          // at the staggered joints.
          double k = 1 - 0.35 * (ry / 15.0) - ((x + off) % 16 == 0 ? 0.25 : 0);
          c = shade(rgb(156, 62, 44), k * (0.95 + 0.08 * n));
          break;
        }
        // Kind 4, or any other kind: the sine has a period of 8 texels, giving the ribs of the
        // sheet.
        default: c = shade(rgb(128, 134, 138), 0.85 + 0.15 * std::sin(x * M_PI / 4) + 0.04 * n); break;
      }
      img.at(x, y) = c;
    }
  }
  if (kind <= 1) {
    // One window per 4 m tile, its sill half-way up the storey.
    fill_rect(&img, 40, 30, 88, 82, rgb(236, 236, 230));
    fill_rect(&img, 44, 34, 84, 78, rgb(44, 60, 78));
    fill_rect(&img, 62, 34, 66, 78, rgb(236, 236, 230));
    fill_rect(&img, 44, 54, 84, 57, rgb(236, 236, 230));
    fill_rect(&img, 38, 82, 90, 86, rgb(120, 116, 108));
  }
  return img;
}

}  // namespace worldgen
