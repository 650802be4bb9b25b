// The stages of load_scenario, shared by the files that carry them out
// (scenario.cpp runs them in order). Not for use outside the scenario loader.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"

// Builds a path into out[256]; false when it would not fit.
bool scenario_path(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The debug line for a scenario file that is damaged (short, absurd counts,
// references outside its tables).
void report_damaged_file(const char* path);

// .lvl: start_pos, start_orient and the sun direction.
bool read_level_file(const char* path, float sun[3]);
// .vtx: vertex groups with their buffers and copies.
bool read_vertex_file(const char* path);
// .idx: the index list and its buffer.
bool read_index_file(const char* path);

// Size of one surface type record of the .qad file.
const int SurfaceRecordSize = 156;

// The twelve header values of the .qad file.
struct QadHeader {
  int32_t cols, rows;           // Q2, Q3
  int32_t cells, quads;         // Q4, Q5
  int32_t textures;             // Q6
  int32_t object_types;         // Q7
  int32_t normals;              // Q8
  int32_t placed_objects;       // Q10
  int32_t surface_types;        // Q11
};
// Reads and checks the header against the limits and the file's size.
bool read_qad_header(BinaryReader* r, QadHeader* h);
// Allocates the quads, cells, normals, sort list, object types, placed
// objects and billboard ranges; false when memory runs out.
bool allocate_world_tables(const QadHeader& h);
// count names of 32 bytes into names[count][32], each zero-terminated.
bool read_names(BinaryReader* r, int32_t count, char (*names)[32]);
// Object type names are copied, meshes loaded, kinds read.
bool load_object_types(BinaryReader* r, const char (*names)[32], int32_t count);
// Cells, quads, triangle normals and placed objects, checked against each other.
bool read_world_tables(BinaryReader* r, const QadHeader& h);
// Surface types and the texture-surface table, or the "Default" surface.
bool read_surface_types(BinaryReader* r, int32_t count);
// Loads the world textures; mapping[i] receives the slot of name i.
void load_world_textures(const char (*names)[32], int32_t count, int16_t* mapping);
// Replaces the quads' texture numbers by slots (numbers outside the list: slot 0).
void map_quad_textures(const int16_t* mapping, int32_t count);
// Gives every quad of a cell the cell's vertex group; then checks that the
// indices of those quads lie within their group. False when one does not.
bool assign_quad_vertex_groups();
// Merged billboard buffers; false when memory runs out.
bool merge_billboards();
// SchildSpur and Sichtbar of every object type from SchildTypen.ini.
void read_sign_settings();
// Track point and fraction of every placed object.
void place_objects_on_track();
