// The world's ground as the physics reads it: grid cells, quads, vertex groups
// with their system-memory copies, the index list, triangle normals, surface
// types and the textures' average colours. The scenario loader fills these
// tables once per session and empties them at its end; the renderer and the
// ground contact only read them. World units are 0.1 m; y points up.
#pragma once
#include <cstdint>

#include "platform/plat_gfx.h"

// Limits of the tables; the renderer packs cell numbers into 16 bits and quad
// numbers into 18 bits.
const int VertexGroupLimit = 64;
const int ScenarioTextureLimit = 256;
const int SurfaceTypeLimit = 12;
const int CellLimit = 65536;
const int QuadLimit = 262144;
const float GridCellSize = 1024.0f;  // world units per grid cell side

// The 32-byte world vertex of the .vtx file and of the vertex buffers.
struct MyVtxStructE {
  float pos[3];
  uint32_t normal;  // packed as a colour: byte = (n + 1) / 2 * 255; x red, y green, z blue
  float uv[2];
  // Layer weights and shade: red = weight of layer 2, green = weight of layer
  // 3, alpha = shade; each used as clamp(8 c - 3.5, 0, 1) of the byte / 255.
  uint32_t blend;
  uint32_t colour2;  // passed through by the vertex shaders
};
static_assert(sizeof(MyVtxStructE) == 32);
// Bit positions of the bytes of MyVtxStructE::blend (0xAARRGGBB; in the file,
// byte 0 is blue, 1 green = layer 3, 2 red = layer 2, 3 alpha = shade).
const int BlendLayer2Shift = 16;
const int BlendLayer3Shift = 8;
const int BlendShadeShift = 24;

// One vertex group: the device buffer and the copy the ground contact reads,
// in which only pos and blend are filled.
struct VertexGroup {
  int32_t count;
  PlatVertexBuffer* buffer;
  MyVtxStructE* copy;
};

// Grid cell: the world is cut into grid_cols x grid_rows squares of 1024
// units centred on the origin; x lies in column floor(x / 1024 + 0.5) +
// floor(grid_cols / 2) (z and rows likewise); cell (c, r) is entry r * grid_cols + c.
struct GridCell {
  int32_t first_quad;
  int32_t quad_count;
  float centre[3];  // bounding sphere
  float radius;
  int16_t first_object;  // placed objects of the cell
  int16_t object_count;
  int16_t vertex_slot;   // vertex group of every quad of the cell
};

// A run of world triangles drawn with one render path and one texture set.
struct Quad {
  int32_t first_tri;  // its first index is at 3 * first_tri in the index list
  int32_t tri_count;
  int16_t texture[3];  // texture_slot of layers 1, 2, 3 (after loading)
  int16_t flags;       // bits 4-7: shader_type
  int16_t sort_value;  // the renderer groups quads with equal values
  int16_t vertex_slot; // that of the owning cell
  float layer_constants[3][8];  // per layer two four-float vertex shader constants
  int32_t constant_id[3];       // equal identifiers mean equal constants
};
inline int quad_shader_type(const Quad& q) { return (q.flags >> 4) & 0xF; }
// Texture layers that carry ground information, by shader_type.
extern const int GroundLayerCount[16];

struct SurfaceType {
  char name[64];
  int16_t dust;        // dust rate in hundredths
  int16_t grip_front;  // percent
  int16_t grip_rear;   // percent
  int16_t reserved70, reserved72;
  int16_t marks;       // non-zero: wheels leave tyre marks and smoke
  uint8_t reserved76;
  int16_t no_contact;  // non-zero: ignored by the ground contact
};


// Grid, quads, geometry.
extern int32_t grid_cols, grid_rows;
extern GridCell* grid_cells;
extern int32_t grid_cell_count;
extern Quad* quads;
extern int32_t quad_count;
extern VertexGroup vertex_groups[VertexGroupLimit];
extern uint16_t* world_indices;  // system-memory copy of the index list
extern int32_t world_index_count;
extern float (*tri_normals)[3];  // per triangle of the index list
extern int32_t tri_normal_count;

// Average colour (0x00RRGGBB) of the texture in each texture_slot.
extern uint32_t texture_average_colour[ScenarioTextureLimit];

// Surface types and the surface type of every texture_slot.
extern SurfaceType surface_types[SurfaceTypeLimit];
extern int32_t surface_type_count;
extern int16_t texture_surface[ScenarioTextureLimit];
