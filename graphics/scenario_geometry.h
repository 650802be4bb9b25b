// World geometry of a scenario: the level header (.lvl), the vertex groups
// (.vtx) and the index list (.idx), and the vertex group of every quad.
#pragma once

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
// assign_quad_vertex_groups (track/ground.h) with the groups whose buffer the
// device refused while reading the .vtx file.
bool assign_loaded_vertex_groups();
