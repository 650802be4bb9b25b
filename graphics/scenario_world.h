// The loaded world's own tables: the device's vertex and index buffers of
// the ground, the scenario textures, object types, placed objects, merged
// billboards, sky colour and cloud texture. The ground tables themselves
// (grid cells, quads, vertex-group copies, indices, normals, surface types)
// are track/ground.h's. This file's .cpp defines, allocates and releases
// every table; the scenario loader's stages fill them, the renderer and the
// tools only read them. World units are 0.1 m; y points up.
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

// Grid, quads and geometry: track/ground.h. The device's vertex buffer of
// each vertex group (null for an empty group or one the device refused) and
// its copy of the index list:
extern PlatVertexBuffer* WorldVertexBuffers[VertexGroupLimit];
extern PlatIndexBuffer* WorldIndexBuffer;

// Textures by texture_slot and their average colours (0x00RRGGBB).
extern PlatTexture* ScenarioTextures[ScenarioTextureLimit];
extern int32_t ScenarioTextureCount;

// Object types, placed objects and the merged billboards.
extern ObjectType* ObjectTypes;
extern int32_t ObjectTypeCount;
extern PlacedObject* PlacedObjects;
extern int32_t PlacedObjectCount;
extern BillboardRange* BillboardRanges;  // one per placed object
extern PlatVertexBuffer* BillboardVertexBuffer;
extern PlatIndexBuffer* BillboardIndexBuffer;

// Scenario name, sky and clouds.
extern char ScenarioName[256];
extern bool DesertFlag;       // the desert scenario "NEVADA"
extern uint32_t SkyColour;    // 0x00RRGGBB
extern PlatTexture* CloudTexture;

// Allocates the object types and the placed objects with their billboard
// ranges (zeroed; a count of 0 leaves a table null); false when memory runs
// out.
bool allocate_scenario_tables(int32_t object_type_total, int32_t placed_object_total);
// Releases every table above (textures, meshes of the object types, device
// buffers, memory) and empties it; safe on a partial load.
void release_scenario_tables();
// Forgets the ground's vertex buffers without releasing them (a new device).
void forget_world_vertex_buffers();
