// The loaded world's own tables: their one definition, allocation and
// release.
#include "graphics/scenario_world.h"

#include "graphics/mesh.h"
#include "graphics/texture.h"

#include <cstdlib>

PlatVertexBuffer* world_vertex_buffers[VertexGroupLimit];
PlatIndexBuffer* world_index_buffer = nullptr;

PlatTexture* scenario_textures[ScenarioTextureLimit];
int32_t scenario_texture_count = 0;

ObjectType* object_types = nullptr;
int32_t object_type_count = 0;
PlacedObject* placed_objects = nullptr;
int32_t placed_object_count = 0;
BillboardRange* billboard_ranges = nullptr;
PlatVertexBuffer* billboard_vertex_buffer = nullptr;
PlatIndexBuffer* billboard_index_buffer = nullptr;

char scenario_name[256] = "";
bool desert_flag = false;
uint32_t sky_colour = 0x405080;
PlatTexture* cloud_texture = nullptr;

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
  return allocate(&object_types, object_type_total) && allocate(&placed_objects, placed_object_total) &&
         allocate(&billboard_ranges, placed_object_total);
}

void release_scenario_tables() {
  for (int32_t i = 0; i < scenario_texture_count; i++) release_texture(&scenario_textures[i]);
  scenario_texture_count = 0;
  for (int32_t i = 0; i < object_type_count; i++) free_mesh(object_types[i].mesh);
  object_type_count = 0;

  free(billboard_ranges);
  billboard_ranges = nullptr;
  free(placed_objects);
  placed_objects = nullptr;
  placed_object_count = 0;
  free(object_types);
  object_types = nullptr;

  plat_release_index_buffer(world_index_buffer);
  world_index_buffer = nullptr;
  plat_release_vertex_buffer(billboard_vertex_buffer);
  billboard_vertex_buffer = nullptr;
  plat_release_index_buffer(billboard_index_buffer);
  billboard_index_buffer = nullptr;
  for (PlatVertexBuffer*& b : world_vertex_buffers) {
    plat_release_vertex_buffer(b);
    b = nullptr;
  }
  release_texture(&cloud_texture);
}

void forget_world_vertex_buffers() {
  for (PlatVertexBuffer*& b : world_vertex_buffers) b = nullptr;
}
