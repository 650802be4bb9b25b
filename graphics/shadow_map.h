// The scenario's precomputed shadow map and the query whether a world point
// lies in shadow: depths seen from the sun on a grid in light space.
#pragma once
#include <cstdint>

struct ShadowMap {
  int32_t cols, rows;  // W x H depths, row by row (index = row * cols + column)
  float offset[3];     // o0, o1, o2: offsets of column, row and depth coordinates
  float scale[3];      // s0, s1, s2: their scales
  float light[9];      // light matrix L0 ... L8
  float* depths;
};

// The loaded shadow map; null when the scenario has none.
extern ShadowMap* LoadedShadowMap;

// Reads "Scenarios\S\Extra\ShdwMap.smp". A missing file leaves no shadow map
// and returns true; a damaged one (short, fewer than 2 x 2 depths) returns
// false with no shadow map (the scenario loader warns and loads on).
bool load_shadow_map(const char* path);
void release_shadow_map();

// True when the world point lies deeper from the sun than the shadow map's
// bilinearly interpolated depth there (plus one column unit in depth units).
// Points outside the map use the border cells. False without a shadow map.
bool in_shadow(float x, float y, float z);
