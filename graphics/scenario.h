// The loaded world: the ground tables of track/ground.h (grid cells, quads,
// vertex-group copies, indices, normals, surface types), which the loader has
// track/ read, and here the device's vertex and index buffers, textures,
// object types, placed objects, merged billboards, sky colour and start view.
// Filled by load_scenario once per session, emptied by release_scenario;
// everything else only reads it. World units are 0.1 m; y points up.
#pragma once
#include <cstdint>

#include "common/sorts.h"
#include "platform/plat_gfx.h"
#include "track/ground.h"

const int ObjectTypeLimit = 256;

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

// Grid, quads and geometry: track/ground.h. The device's vertex buffer of
// each vertex group (null for an empty group or one the device refused) and
// its copy of the index list:
extern PlatVertexBuffer* world_vertex_buffers[VertexGroupLimit];
extern PlatIndexBuffer* world_index_buffer;
// The renderer's quad item list: one entry per quad.
extern SortPair* quad_sort_list;

// Textures by texture_slot and their average colours (0x00RRGGBB).
extern PlatTexture* scenario_textures[ScenarioTextureLimit];
extern int32_t scenario_texture_count;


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

// Loads "Scenarios\<name>\..." with track number track_index + 1. True when the
// world is complete. On false, what was loaded stays until release_scenario.
bool load_scenario(const char* name, int32_t track_index);
// Frees everything load_scenario created; safe on a partial load.
void release_scenario();
