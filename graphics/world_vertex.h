// The fixed-function world vertex (PLAT_VERTEX_WORLD) that the car shadows,
// the tyre marks and the particles are drawn with.
#pragma once
#include <cstdint>

// 24 bytes: world position (world units), colour 0xAARRGGBB, texture u, v.
struct WorldVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(WorldVertex) == 24);
