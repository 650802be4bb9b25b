// The scenario's shadow map (Extra\ShdwMap.smp): for a grid of points across
// the light, the depth along the light of the first surface it meets. A point
// lies in shadow when it is deeper than that surface by more than one grid
// step. The same map shades the ground vertices.
#pragma once
#include <string>
#include <vector>

#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/terrain.h"

namespace worldgen {

struct ShadowMapData {
  int w = 0, h = 0;             // columns, rows
  float offset[3] = {0, 0, 0};  // o0, o1, o2: offsets of column, row, depth
  float scale[3] = {1, 1, 1};   // s0, s1, s2: world units per column, row, depth unit
  float light[9] = {};          // columns: across, across, along the light
  std::vector<float> depth;     // row by row
};

// Something that casts shadow: a triangle or a sphere, in world units.
struct ShadowTriangle {
  Vec3 a, b, c;
};
struct ShadowSphere {
  Vec3 centre;
  double radius;
};

// Builds the map over the ground's grid for light travelling opposite to sun
// (a unit vector towards the sun), texel size in world units.
void build_shadow_map(const Ground& ground, const std::vector<ShadowTriangle>& triangles,
                      const std::vector<ShadowSphere>& spheres, const Vec3& sun, double texel, ShadowMapData* map);
// The shadow test of the scenario: bilinear depth, one texel of bias.
bool in_shadow_map(const ShadowMapData& map, double x, double y, double z);
// Gives every ground vertex the share of five nearby samples in shadow.
void shade_ground(Ground* ground, const ShadowMapData& map);
// The .smp file.
std::string smp_bytes(const ShadowMapData& map);

}  // namespace worldgen
