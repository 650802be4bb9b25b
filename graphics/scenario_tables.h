// The tables of the .qad file: header, the ground tables (through
// track/ground), placed objects and the scenario textures.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"
#include "graphics/scenario_load.h"

// Reads and checks the header against the limits and the file's size.
bool read_qad_header(BinaryReader* r, QadHeader* h);
// Allocates the ground tables, then the object types, placed objects and
// billboard ranges; false when memory runs out.
bool allocate_world_tables(const QadHeader& h);
// count names of 32 bytes into names[count][32], each zero-terminated.
bool read_names(BinaryReader* r, int32_t count, char (*names)[32]);
// Cells, quads, triangle normals and placed objects, checked against each other.
bool read_world_tables(BinaryReader* r, const QadHeader& h);
// Loads the world textures; mapping[i] receives the slot of name i.
void load_world_textures(const char (*names)[32], int32_t count, int16_t* mapping);
