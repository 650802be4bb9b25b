// The world's ground as the physics reads it: grid cells, quads, the
// system-memory copies of the vertex groups, the index list, triangle normals,
// surface types and the textures' average colours, in one record owned here.
// The scenario loader has them read, checked and released through the
// functions below, once per session, at its points of the order; the renderer
// and the ground contact only read them. World units are 0.1 m; y points up.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"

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

// One vertex group as the ground contact reads it: its vertex count and a
// copy in which only pos and blend are filled (the renderer keeps the device
// buffer).
struct VertexGroup {
  int32_t count;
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
// What a ground quad's shader_type draws: its textures, blended by the
// vertex weights, lit by the ground light; the gloss and glint types add a
// reflection of an environment cube.
enum GroundShaderType : int32_t {
  GROUND_THREE_LAYERS = 0,      // three planar layers blended (terrain)
  GROUND_THREE_LAYERS_UV = 1,   // three layers, two mapped by uv, blended
  GROUND_GLOSS = 2,             // one texture with a gloss of cube 1
  GROUND_GLINT = 3,             // one texture with a glint of cube 2 (the road)
  GROUND_GLINT_TWO_CUBES = 4,   // one texture with a gloss of cube 1 and cube 3 blended in
  GROUND_GLINT_MIX = 5,         // two textures mixed, with a glint of cube 2
  GROUND_GLINT_MIX_ALPHA = 6,   // two textures mixed by the second's alpha, glint of cube 2
  GROUND_GLINT_MIX_PLANAR = 7,  // as GROUND_GLINT_MIX_ALPHA, the second texture planar
  GROUND_UNDRAWN_FIRST = 8,     // types 8 ... 13 are never drawn
  GROUND_UNDRAWN_LAST = 13,
  GROUND_GLOSS_CUTOUT = 14,     // GROUND_GLOSS, alpha-tested (cut-out edges)
  GROUND_GLOSS_BLENDED = 15,    // GROUND_GLOSS, alpha-blended without depth writes
};
inline int quad_shader_type(const Quad& q) { return (q.flags >> 4) & 0xF; }
// Texture layers that carry ground information, by shader_type.
extern const int GroundLayerCount[16];

// One surface type record of the .qad file, bytes: name 0 ... 63, then the
// i16 fields at the offsets below (the rest is unused).
const int SurfaceRecordSize = 156;
const int SurfaceDustOffset = 64;
const int SurfaceGripFrontOffset = 66;
const int SurfaceGripRearOffset = 68;
const int SurfaceReserved70Offset = 70;
const int SurfaceReserved72Offset = 72;
const int SurfaceMarksOffset = 74;
const int SurfaceReserved76Offset = 76;  // one byte
const int SurfaceNoContactOffset = 140;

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


struct GroundTables {
  // The grid, its cells and their quads.
  int32_t grid_cols, grid_rows;
  GridCell* grid_cells;
  int32_t grid_cell_count;
  Quad* quads;
  int32_t quad_count;
  VertexGroup vertex_groups[VertexGroupLimit];
  uint16_t* world_indices;  // system-memory copy of the index list
  int32_t world_index_count;
  float (*tri_normals)[3];  // per triangle of the index list
  int32_t tri_normal_count;
  // Average colour (0x00RRGGBB) of the texture in each texture_slot.
  uint32_t texture_average_colour[ScenarioTextureLimit];
  // Surface types and the surface type of every texture_slot.
  SurfaceType surface_types[SurfaceTypeLimit];
  int32_t surface_type_count;
  int16_t texture_surface[ScenarioTextureLimit];
};
// The loaded world's ground; read-only outside track/.
extern GroundTables Ground;

// Record sizes of the ground tables in the .qad file, bytes.
const int CellRecordSize = 44;
const int QuadRecordSize = 128;
const int NormalRecordSize = 12;

// The counts of the .qad header that size the ground tables.
struct GroundCounts {
  int32_t cols, rows;  // grid
  int32_t cells, quads, normals;
};

// Allocates the quads, cells and triangle normals (in that order, zeroed);
// false when memory runs out (what was allocated stays until release_ground).
bool allocate_ground_tables(const GroundCounts& counts);
// Reads the cells (44 bytes each), quads (128) and triangle normals (12) of
// the .qad file; false on a short file.
bool read_ground_tables(BinaryReader* r, const GroundCounts& counts);
// Every cell addresses existing quads, placed objects (of placed_object_total) and
// a vertex group; every quad's triangles lie in the index list and have a
// normal.
bool ground_tables_valid(int32_t placed_object_total);
// Surface types (count records) and the texture-surface table; with count 0
// the one "Default" surface with full grip, tyre marks and no table in the
// file. False on a short file.
bool read_surface_types(BinaryReader* r, int32_t count);
// Vertex group g takes count 32-byte vertex records (a copy of pos and blend
// is kept); false when memory for the copy runs out.
bool set_vertex_group(int g, const uint8_t* records, int32_t count);
// The index list, allocated with malloc; the ground keeps it.
void take_ground_indices(uint16_t* indices, int32_t count);
// The average colour of the texture in slot (0 ... ScenarioTextureLimit - 1).
void set_texture_average_colour(int32_t slot, uint32_t colour);
// Replaces the quads' texture numbers by slots: mapping[n] for numbers
// 0 ... count - 1, slot 0 for any other.
void map_ground_textures(const int16_t* mapping, int32_t count);
// Gives every quad of a cell the cell's vertex group, then checks once per
// quad that its indices lie within the group. A quad of a group whose device
// buffer was refused (refused[g]) keeps no triangles. False when a quad's
// indices leave its group.
bool assign_quad_vertex_groups(const bool refused[VertexGroupLimit]);
// Frees the tables and empties them (the average colours stay).
void release_ground();
