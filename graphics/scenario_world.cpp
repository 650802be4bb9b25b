// The loaded world's own tables: their one definition, allocation and
// release.
#include "graphics/scenario_world.h"

#include "graphics/mesh.h"
#include "graphics/texture.h"

#include <cstdlib>

PlatVertexBuffer* WorldVertexBuffers[VertexGroupLimit];
PlatIndexBuffer* WorldIndexBuffer = nullptr;

PlatTexture* ScenarioTextures[ScenarioTextureLimit];
int32_t ScenarioTextureCount = 0;

ObjectType* ObjectTypes = nullptr;
int32_t ObjectTypeCount = 0;
PlacedObject* PlacedObjects = nullptr;
int32_t PlacedObjectCount = 0;
BillboardRange* BillboardRanges = nullptr;
PlatVertexBuffer* BillboardVertexBuffer = nullptr;
PlatIndexBuffer* BillboardIndexBuffer = nullptr;

char ScenarioName[256] = "";
bool DesertFlag = false;
uint32_t SkyColour = 0x405080;
PlatTexture* CloudTexture = nullptr;

// calloc of count entries into *table; count 0 leaves it null. False when
// memory runs out.
template <typename T>
static bool allocate(T** table, int64_t count) {
  *table = nullptr;
  if (count <= 0) return true;
  *table = static_cast<T*>(calloc(size_t(count), sizeof(T)));
  return *table != nullptr;
}

bool allocate_scenario_tables(int32_t object_type_total, int32_t placed_object_total) {
  return allocate(&ObjectTypes, object_type_total) && allocate(&PlacedObjects, placed_object_total) &&
         allocate(&BillboardRanges, placed_object_total);
}

void release_scenario_tables() {
  for (int32_t i = 0; i < ScenarioTextureCount; i++) release_texture(&ScenarioTextures[i]);
  ScenarioTextureCount = 0;
  for (int32_t i = 0; i < ObjectTypeCount; i++) free_mesh(ObjectTypes[i].mesh);
  ObjectTypeCount = 0;

  free(BillboardRanges);
  BillboardRanges = nullptr;
  free(PlacedObjects);
  PlacedObjects = nullptr;
  PlacedObjectCount = 0;
  free(ObjectTypes);
  ObjectTypes = nullptr;

  plat_release_index_buffer(WorldIndexBuffer);
  WorldIndexBuffer = nullptr;
  plat_release_vertex_buffer(BillboardVertexBuffer);
  BillboardVertexBuffer = nullptr;
  plat_release_index_buffer(BillboardIndexBuffer);
  BillboardIndexBuffer = nullptr;
  for (PlatVertexBuffer*& b : WorldVertexBuffers) {
    plat_release_vertex_buffer(b);
    b = nullptr;
  }
  release_texture(&CloudTexture);
}

void forget_world_vertex_buffers() {
  for (PlatVertexBuffer*& b : WorldVertexBuffers) b = nullptr;
}
