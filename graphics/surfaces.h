// Reading the ground surface types and the surface type of every texture slot.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"

// Surface types and the texture-surface table, or the "Default" surface.
bool read_surface_types(BinaryReader* r, int32_t count);
