// The standard assets every scenario shares, in the folder "stdstuff": the
// screen textures (fonts, rev counter, sun, skid marks, particles, arrows),
// the pylon, the empty sign board and the cockpit meshes, and the warning,
// squeal and crash sounds.
#pragma once
#include <string>

#include "tools/worldgen/image.h"
#include "tools/worldgen/output.h"

namespace worldgen {

// The rev counter: an 85 x 85 dial at the top left of a 128 x 128 texture,
// scaled for rpm_limit, and the needle's texture area (columns 96 ... 104,
// rows 0 ... 52). Premultiplied alpha.
Image tacho_texture(double rpm_limit);
Image sun_texture();
Image skid_texture();
Image particle_texture();
Image arrows_texture();
Image pylon_texture();
Image cockpit_texture();

// Writes everything below "stdstuff". road_half_m sizes the empty sign
// board like the scenario's signs; rpm_limit scales the dial. False (with
// out->error set) when a file cannot be written or the font is missing.
bool write_std_assets(WorldOutput* out, double road_half_m, double rpm_limit);

}  // namespace worldgen
