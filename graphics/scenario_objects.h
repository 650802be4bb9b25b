// Object types with their meshes and sign settings, the placed objects' track
// positions, and the merge of all placed billboards.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"

// Object type names are copied, meshes loaded, kinds read.
bool load_object_types(BinaryReader* r, const char (*names)[32], int32_t count);
// SchildSpur and Sichtbar of every object type from SchildTypen.ini.
void read_sign_settings();
// Track point and fraction of every placed object.
void place_objects_on_track();
// Merged billboard buffers; false when memory runs out.
bool merge_billboards();
