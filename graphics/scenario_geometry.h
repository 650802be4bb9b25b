// World geometry of a scenario: the level header (.lvl), the vertex groups
// (.vtx) and the index list (.idx), and the vertex group of every quad.
#pragma once

// .lvl: start_pos, start_orient and the sun direction.
bool read_level_file(const char* path, float sun[3]);
// .vtx: vertex groups with their buffers and copies.
bool read_vertex_file(const char* path);
// .idx: the index list and its buffer.
bool read_index_file(const char* path);
// Gives every quad of a cell the cell's vertex group; then checks that the
// indices of those quads lie within their group. False when one does not.
bool assign_quad_vertex_groups();
