// Environment cube maps: sky, ground, horizon and sun light per direction, or
// the scenario panorama, with the sun's share or highlight in alpha.
#include "graphics/environment_cube.h"

#include "common/binary_reader.h"
#include "common/services.h"
#include "graphics/scenario_load.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

static const int CubeEdge = 64;
static const int CubeLevels = 6;
static const int PanoramaSide = 256;
static const int PanoramaBytes = PanoramaSide * PanoramaSide * 3;
static const int TargaHeaderSize = 18;

// Light colours (red, green, blue) of the four terms.
static const float SunColour[3] = {0.72f, 0.72f, 0.72f};
static const float SkyColour[3] = {0.10784314f, 0.09803922f, 0.13725491f};
static const float GroundColour[3] = {0.064705886f, 0.07058824f, 0.058823533f};
static const float HorizonColour[3] = {0.07058824f, 0.058823533f, 0.058823533f};

// The panorama: only an uncompressed 256 x 256 image of 24 bits per pixel is
// taken; anything else leaves cube 3 to the computed sky. Null when absent.
static uint8_t* read_panorama(const char* scenario) {
  char path[256];
  if (!scenario_path(path, "scenarios\\%s\\extra\\envmap.tga", scenario)) return nullptr;
  BinaryReader r;
  if (!reader_open(&r, path)) return nullptr;
  uint8_t h[TargaHeaderSize];
  uint8_t* pixels = nullptr;
  if (reader_read(&r, h, sizeof h) && h[0] == 0 && h[1] == 0 && h[2] == 2 && get_u16(h + 12) == PanoramaSide &&
      get_u16(h + 14) == PanoramaSide && h[16] == 24) {
    pixels = static_cast<uint8_t*>(malloc(PanoramaBytes));
    if (pixels && !reader_read(&r, pixels, PanoramaBytes)) {
      free(pixels);
      pixels = nullptr;
    }
  }
  reader_close(&r);
  return pixels;
}

// Unit direction of texel (row i, column j) of a face with edge c.
static void texel_direction(int face, int i, int j, int c, float d[3]) {
  float half = float(c) * 0.5f, centre = float(c - 1) * 0.5f;
  float a = (float(i) - centre) / half, b = (float(j) - centre) / half;
  switch (face) {
    case 0: d[0] = 1; d[1] = -a; d[2] = -b; break;    // +X
    case 1: d[0] = -1; d[1] = -a; d[2] = b; break;    // -X
    case 2: d[0] = b; d[1] = 1; d[2] = a; break;      // +Y
    case 3: d[0] = b; d[1] = -1; d[2] = -a; break;    // -Y
    case 4: d[0] = b; d[1] = -a; d[2] = 1; break;     // +Z
    default: d[0] = -b; d[1] = -a; d[2] = -1; break;  // -Z
  }
  float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; k++) d[k] /= l;
}

static double clamp_unit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }
// 0 ... 255; a value that is not a number (a sun direction of NaN from the
// level file) counts as 0.
static int clamp_byte(double v) { return !(v > 0.0) ? 0 : (v > 255.0 ? 255 : int(v)); }

// Panorama texel of a direction: columns run around the horizon, rows from
// the nadir (first stored row) to the zenith. Writes blue, green, red.
static void panorama_sample(const uint8_t* pano, const float d[3], int bgr[3]) {
  double x = d[0], y = d[1], z = d[2];
  double f = std::sqrt(x * x + z * z);
  double u, across = f > 0.0001 ? x / f : x;
  u = (f > 0.0001 ? std::acos(clamp_unit(z / f)) : std::acos(clamp_unit(z))) * 0.15915494;
  if (across < 0.0) u = 1.0 - u;
  double v = 1.0 - std::acos(clamp_unit(y)) * 0.31830987;
  int row = clamp_byte(std::floor(v * 255.0)), col = clamp_byte(std::floor(u * 255.0));
  const uint8_t* p = pano + (size_t(row) * PanoramaSide + size_t(col)) * 3;
  for (int k = 0; k < 3; k++) bgr[k] = p[k];
}

// One texel as 0xAARRGGBB.
static uint32_t texel_value(const float d[3], const float sun[3], int cube, const uint8_t* pano) {
  // A sun direction that is not a number gives no sun light (as a zero one).
  const double towards_sun = double(d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2]);
  const double strength[4] = {
      towards_sun > 0.0 ? towards_sun : 0.0,                                 // sun
      std::max(double(d[1]), 0.0),                                           // sky
      std::max(double(-d[1]), 0.0),                                          // ground
      std::sin(std::acos(clamp_unit(std::fabs(double(d[1]))))),              // horizon
  };
  const float* colours[4] = {SunColour, SkyColour, GroundColour, HorizonColour};
  double sun_sum[3] = {0, 0, 0}, amb_sum[3] = {0, 0, 0};
  for (int t = 0; t < 4; t++) {
    // Cubes 1 to 3 sharpen the falloff towards the strongest direction.
    double h = cube == 0 ? strength[t] : (std::exp(8.0 * strength[t]) - 1.0) / (std::exp(8.0) - 1.0);
    double* sum = t == 0 ? sun_sum : amb_sum;
    for (int k = 0; k < 3; k++) sum[k] += h * colours[t][k];
  }
  int highlight = 0;
  if (cube > 0) {
    double k = cube == 2 ? 6.0 : 96.0;
    highlight = clamp_byte(std::floor((std::exp(k * strength[0]) - 1.0) / (std::exp(k) - 1.0) * 0.77 * 255.0));
  }
  int rgb[3], alpha;
  if (cube == 3 && pano) {
    int bgr[3];
    panorama_sample(pano, d, bgr);
    for (int k = 0; k < 3; k++) rgb[k] = bgr[2 - k] * 192 / 256;
    alpha = highlight;
  } else {
    double sun_part[3];
    for (int k = 0; k < 3; k++) {
      sun_part[k] = std::pow(sun_sum[k], 0.7) * 0.7;
      double amb_part = std::pow(amb_sum[k], 0.7) * 0.7;
      rgb[k] = clamp_byte(std::floor((sun_part[k] + amb_part) * 255.0));
    }
    alpha = cube <= 1 ? clamp_byte(std::floor((sun_part[0] + sun_part[1] + sun_part[2]) * 0.33333334 * 0.98 * 255.0))
                      : highlight;
  }
  return uint32_t(alpha) << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}

void build_environment_cube(PlatTexture* cube, float sun_x, float sun_y, float sun_z, int cube_index,
                            const char* scenario) {
  if (!cube) return;
  float sun[3] = {sun_x, sun_y, sun_z};
  float l = std::sqrt(sun_x * sun_x + sun_y * sun_y + sun_z * sun_z);
  if (l > 0.0f) {
    for (int k = 0; k < 3; k++) sun[k] /= l;
  }
  uint8_t* pano = cube_index == 3 ? read_panorama(scenario) : nullptr;
  for (int face = 0; face < 6; face++) {
    for (int level = 0; level < CubeLevels; level++) {
      int c = CubeEdge >> level;
      PlatLockedLevel locked;
      if (!plat_lock_texture(cube, face, level, PLAT_LOCK_NORMAL, &locked)) {
        debug_print("Cubemap lock failed !\n");
        continue;
      }
      for (int i = 0; i < c && i < locked.rows; i++) {
        uint8_t* row = locked.bits + size_t(i) * size_t(locked.pitch);
        for (int j = 0; j < c && (j + 1) * 4 <= locked.pitch; j++) {
          float d[3];
          texel_direction(face, i, j, c, d);
          uint32_t v = texel_value(d, sun, cube_index, pano);
          for (int b = 0; b < 4; b++) row[4 * j + b] = uint8_t(v >> (8 * b));
        }
      }
      plat_unlock_texture(cube, face, level);
    }
  }
  free(pano);
}
