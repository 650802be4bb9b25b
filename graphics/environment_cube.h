// The four environment cube textures that light and reflect everything drawn
// with shaders, rebuilt from the sun direction for every scenario.
#pragma once
#include "platform/plat_gfx.h"

// Fills all six faces and six levels (64 ... 2 texels) of one 32-bit ARGB cube:
// 0 diffuse light by normal, 1 and 2 sky reflections (2 with a broad sun
// highlight in alpha), 3 the panorama "envmap.tga" of the scenario named
// scenario (a 256 x 256 24-bit Targa image; the computed sky when there is
// none) with a sharp sun highlight. sun_x, sun_y, sun_z point towards the sun.
// A null cube is skipped.
void build_environment_cube(PlatTexture* cube, float sun_x, float sun_y, float sun_z, int cube_index,
                            const char* scenario);
