// The loaded world: grid cells, quads, vertex groups and their system-memory
// copies, the index list, triangle normals, textures, surface types, object
// types, placed objects, merged billboards, sky colour and start view. Filled
// by load_scenario once per session, emptied by release_scenario; everything
// else only reads it. World units are 0.1 m; y points up.
#pragma once
#include <cstdint>

#include "common/sorts.h"
#include "platform/plat_gfx.h"

// Limits of the tables; the renderer packs cell numbers into 16 bits and quad
// numbers into 18 bits.
const int VertexGroupLimit = 64;
const int ScenarioTextureLimit = 256;
const int ObjectTypeLimit = 256;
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

struct ObjectType {
  char name[32];    // base name of the mesh file
  int32_t mesh;     // mesh handle; negative when loading failed
  int16_t kind;     // 3 = billboard
  int16_t SchildSpur;  // 0 ordinary object; for a road sign the lane 1-5 it points to
  int16_t Sichtbar;    // 0 hides the sign, negative shows it without its pylon row
};
const int16_t BillboardKind = 3;

struct PlacedObject {
  char name[32];
  int16_t type;  // object type number, checked at load
  float pos[3];
  float scale;
  float orient[9];
  int16_t no_object_pass;  // non-zero: not drawn in the renderer's object pass
  int16_t shade;           // non-zero: drawn as lying in shadow; billboards: vertex colour
  float track_dist;        // distance along the track where it stands
  int32_t track_index;     // computed: track point at or before track_dist
  float track_frac;        // computed: 0 ... 1 towards the next point
};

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

// Merged billboard vertex (48 bytes).
struct BillboardVertex {
  float corner[3];      // mesh vertex position x the object's scale
  float object_pos[3];
  float normal[3];      // mesh normal with 0.33 taken from its third component
  float uv[2];
  uint32_t colour;      // 0xFF202020 for shaded objects, else 0x00404040
};
static_assert(sizeof(BillboardVertex) == 48);

// Where a placed billboard lies in the merged buffers; first_tri -1 for any
// other object.
struct BillboardRange {
  PlatTexture* texture;  // the mesh's first material's texture (not a reference of its own)
  int32_t first_tri;
  int32_t tri_count;
  int32_t first_vertex;
  int32_t vertex_count;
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
extern PlatIndexBuffer* world_index_buffer;
extern float (*tri_normals)[3];  // per triangle of the index list
extern int32_t tri_normal_count;
// The renderer's quad item list: one entry per quad.
extern SortPair* quad_sort_list;

// Textures by texture_slot and their average colours (0x00RRGGBB).
extern PlatTexture* scenario_textures[ScenarioTextureLimit];
extern int32_t scenario_texture_count;
extern uint32_t texture_average_colour[ScenarioTextureLimit];

// Surface types and the surface type of every texture_slot.
extern SurfaceType surface_types[SurfaceTypeLimit];
extern int32_t surface_type_count;
extern int16_t texture_surface[ScenarioTextureLimit];

// Object types, placed objects and the merged billboards.
extern ObjectType* object_types;
extern int32_t object_type_count;
extern PlacedObject* placed_objects;
extern int32_t placed_object_count;
extern BillboardRange* billboard_ranges;  // one per placed object
extern PlatVertexBuffer* billboard_vertex_buffer;
extern PlatIndexBuffer* billboard_index_buffer;

// Scenario name, sky and start view.
extern char scenario_name[256];
extern bool desert_flag;       // the desert scenario "NEVADA"
extern uint32_t sky_colour;    // 0x00RRGGBB
extern PlatTexture* cloud_texture;
extern float start_pos[3];     // start view of the .lvl file
extern float start_orient[9];

// Loads "Scenarios\<name>\..." with track number track_index + 1. True when the
// world is complete. On false, what was loaded stays until release_scenario.
bool load_scenario(const char* name, int32_t track_index);
// Frees everything load_scenario created; safe on a partial load.
void release_scenario();
