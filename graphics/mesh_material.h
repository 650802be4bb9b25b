// The material file beside a mesh file: text lines that select materials by
// id and set their colours, texture name and texture transform.
#pragma once
#include <cstdint>

#include "graphics/mesh.h"

// Reads the material file of mesh_path (its extension replaced by "MTL") and
// applies its lines to the materials. A missing file changes nothing.
void apply_material_file(const char* mesh_path, MeshMaterial* materials, int32_t material_count);
