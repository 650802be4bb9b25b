// World geometry of a scenario: the level header (.lvl), the vertex groups
// (.vtx) and the index list (.idx), and the vertex group of every quad.
#pragma once
#include <cstdint>

// The start view of the .lvl file: where the camera stands when the world
// is loaded (world units) and its orientation.
struct StartView {
  float pos[3];
  float orient[9];
};
// .lvl: the start view and the sun direction.
bool read_level_file(const char* path, StartView* start, float sun[3]);
// .vtx: vertex groups with their buffers and the ground's copies.
bool read_vertex_file(const char* path);
// .idx: the index list and its buffer.
bool read_index_file(const char* path);
// Makes the world index buffer hold count more indices after the
// scenario's own (the ground's coarser levels); false when the device
// refuses the larger buffer.
bool add_world_indices(const uint16_t* extra, uint32_t count);
// assign_quad_vertex_groups (track/ground.h) with the groups whose buffer the
// device refused while reading the .vtx file.
bool assign_loaded_vertex_groups();
