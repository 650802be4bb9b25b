// Meshes: the binary ".mox" files with their ".MTL" material files, and the
// 256-entry mesh table whose index is the mesh handle (-1: no mesh).
#pragma once
#include <cstdint>

#include "platform/plat_gfx.h"

// One texture slot of a material: the file name and the texture (a reference
// of its own, or null). Only slot 0 is ever loaded.
struct MeshTextureSlot {
  char name[64];
  PlatTexture* texture;
};

// Colours are 0x00RRGGBB (the top byte is not used for drawing).
struct MeshMaterial {
  int32_t id;  // the number by which the material file addresses the material
  uint32_t Ambient, Diffuse, Specular, Specular2, XDiffuse, XSpecular, Reflect;
  uint8_t MatClass[4];  // byte 1: pixel shader variant, byte 2: blend mode
  float Transparency;   // 0 opaque ... 1 clear
  float TexOffset[2];   // u, v
  float TexScale[2];    // u, v
  float TexAngle;       // radians
  uint8_t TexFlags[4];  // byte 0: address modes (low nibble u, high nibble v)
  MeshTextureSlot tex[4];
};

// A run of triangles drawn with one material: indices from 3 x first_triangle,
// vertices first_vertex ... last_vertex.
struct MeshBatch {
  int32_t first_triangle, triangle_count, first_vertex, last_vertex, material, sixth;
};

// Vertex buffer: vertex_count x 32 bytes (f32 position x, y, z, normal x, y, z,
// texture u, v); index buffer: triangle_count x 3 u16.
struct Mesh {
  PlatVertexBuffer* vertex_buffer;
  PlatIndexBuffer* index_buffer;
  MeshBatch* batches;
  MeshMaterial* materials;
  int32_t batch_count, vertex_count, triangle_count, material_count;
  float box_min[3];  // smallest x, y, z of the vertex positions
  float box_max[3];  // largest x, y, z
};

const int32_t MeshTableSize = 256;
const uint32_t MeshVertexSize = 32;

// Entries are null when empty.
extern Mesh* MeshTable[MeshTableSize];
// Entries in use up to and including the last filled one.
extern int32_t MeshCount;

// Loads a mesh file with its material file; textures come from
// texture_folder. Returns the handle, -1 on failure (nothing stays
// registered). Fails when the table is full.
int32_t load_mesh(const char* path, const char* texture_folder);
// load_mesh; on failure prints "Loading Object \"<path>\" failed !\n".
int32_t load_mesh_or_warn(const char* path, const char* texture_folder);
// Frees a mesh and its texture references; a negative handle, one beyond the
// table or an empty entry does nothing.
void free_mesh(int32_t handle);
// The mesh of a handle, null for -1, out-of-range handles and empty entries.
Mesh* mesh_at(int32_t handle);
