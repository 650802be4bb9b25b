// The loaded world's own tables, in one record (World): the device's vertex
// and index buffers of the ground, the scenario textures, object types,
// placed objects, merged billboards, scenario name, sky colour and cloud
// texture. The ground tables themselves (grid cells, quads, vertex-group
// copies, indices, normals, surface types, the textures' average colours) are
// track/ground.h's. This file's .cpp defines, allocates and releases the
// record; the scenario loader's stages fill it, the renderer and the tools
// only read it. World units are 0.1 m; y points up.
#pragma once
#include <cstdint>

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

// The sky colours (0x00RRGGBB): the desert scenario's orange, every other
// scenario's blue.
const uint32_t DesertSky = 0xC06830;
const uint32_t NormalSky = 0x405080;

struct WorldTables {
  // Grid, quads and geometry: track/ground.h. The device's vertex buffer of
  // each vertex group (null for an empty group or one the device refused)
  // and its copy of the index list:
  PlatVertexBuffer* ground_vertex_buffers[VertexGroupLimit];
  PlatIndexBuffer* ground_index_buffer;

  // Textures by texture_slot (their average colours: Ground).
  PlatTexture* textures[ScenarioTextureLimit];
  int32_t texture_count;

  // Object types, placed objects and the merged billboards.
  ObjectType* object_types;
  int32_t object_type_count;
  PlacedObject* placed_objects;
  int32_t placed_object_count;
  BillboardRange* billboard_ranges;  // one per placed object
  PlatVertexBuffer* billboard_vertex_buffer;
  PlatIndexBuffer* billboard_index_buffer;

  // Scenario name, sky and clouds.
  char scenario_name[256];
  bool desert_flag;                 // the desert scenario "NEVADA"
  uint32_t sky_colour = NormalSky;  // 0x00RRGGBB
  PlatTexture* cloud_texture;
};
// The loaded world's own tables; read-only outside the scenario loader.
extern WorldTables World;

// Allocates the object types and the placed objects with their billboard
// ranges (zeroed; a count of 0 leaves a table null); false when memory runs
// out (what was allocated stays until release_scenario_tables).
bool allocate_scenario_tables(int32_t object_type_total, int32_t placed_object_total);
// Releases every table of World (textures, meshes of the object types,
// device buffers, memory) and returns the whole record to its start-up state
// (zero, the normal sky); safe on a partial load.
void release_scenario_tables();
// Forgets the ground's vertex buffers without releasing them (a new device).
void forget_ground_vertex_buffers();
