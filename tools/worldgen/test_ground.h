// A flat test ground for driving tests: a square of asphalt centred on the
// origin, written as a loadable scenario (level, vertices, indices, quads,
// a short straight track, a shadow map and the ground textures).
#pragma once
#include <string>

#include "tools/worldgen/output.h"

namespace worldgen {

// Writes scenario "Scenarios\<name>\" below out's root: flat asphalt at
// height 0, at least size_m metres a side (whole grid cells, an odd number of
// them), surface type 0 with 100 % grip front and rear. False with out->error
// set when a file cannot be written.
bool write_test_ground(WorldOutput* out, const std::string& name, double size_m);

}  // namespace worldgen
