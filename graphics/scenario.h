// Loading and releasing the world of a scenario: the ground tables of
// track/ground.h (Ground), which the loader has track/ read, and the
// scenario's own record of graphics/scenario_world.h (World: device buffers,
// textures, objects, sky). Filled by load_scenario once per session, emptied
// by release_scenario; everything else only reads the tables.
#pragma once
#include <cstdint>

#include "graphics/scenario_world.h"

// Loads "Scenarios\<name>\..." with track number track_index + 1. True when the
// world is complete. On false, what was loaded stays until release_scenario.
bool load_scenario(const char* name, int32_t track_index);
// Frees everything load_scenario created; safe on a partial load.
void release_scenario();
