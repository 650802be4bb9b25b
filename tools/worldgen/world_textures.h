// Textures of a scenario, painted in code: ground layers that tile, the
// asphalt with its lane markings, sky and panorama, sign panel faces, trees
// and building surfaces.
#pragma once
#include <cstdint>

#include "tools/worldgen/image.h"

namespace worldgen {

// 256 x 256, tiling: grass, dirt (gravel and earth), meadow.
Image grass_texture(uint32_t seed);
Image dirt_texture(uint32_t seed);
Image meadow_texture(uint32_t seed);
// The asphalt across the whole road (u 0 ... 1 from the left edge) and one
// dash cycle along it: five lanes of lane_width centred on the road, solid
// edge lines, dashed lines between the lanes (a third of the cycle painted).
// Alpha is the strength of the sun's glint.
Image asphalt_texture(uint32_t seed, double road_width, double lane_width);
// Cloud layer, tiling: white clouds on blue.
Image clouds_texture(uint32_t seed);
// Panorama for reflections: columns around the horizon, rows from the nadir
// (bottom of the image file) to the zenith.
Image panorama_texture(uint32_t seed);
// Sign panel faces, 128 x 128: blank, red cross, green arrow, "!".
Image panel_texture(int face);
// Billboard trees with alpha (0 pine, 1 oak, 2 birch).
Image tree_texture(int kind, uint32_t seed);
// Building surfaces: 0 plaster with a window, 1 brick with a window, 2 barn
// planks, 3 roof tiles, 4 corrugated roof sheet.
Image building_texture(int kind, uint32_t seed);

}  // namespace worldgen
