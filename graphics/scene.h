// The picture of the loaded world, once per frame: the visible grid cells,
// the ground quads sorted by texture set, the road signs with their pylon
// rows, the placed objects and billboards nearest the camera, and the frame
// statistics the debug HUD shows.
#pragma once
#include <cstdint>

#include "graphics/scene_frame.h"  // limits, SceneFrame, statistics

// Draws the loaded world from Camera: sky, ground, skid marks, signs and
// objects. Requires a loaded world and a begun frame of the device.
void render_scene(const SceneFrame& frame);

// The working lists of the last render_scene, for tests.
int32_t visible_cell_count();
// Visible cell at sorted position k (nearest first).
VisibleCell visible_cell(int32_t k);

// Frees the renderer's working lists (end of a session).
void release_scene_lists();
