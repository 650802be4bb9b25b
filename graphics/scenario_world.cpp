// The loaded world's own tables: the one definition of their record, its
// allocation and its release.
#include "graphics/scenario_world.h"

#include "graphics/mesh.h"
#include "graphics/texture.h"

#include <cstdlib>

WorldTables World;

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
  return allocate(&World.object_types, object_type_total) && allocate(&World.placed_objects, placed_object_total) &&
         allocate(&World.billboard_ranges, placed_object_total);
}

void release_scenario_tables() {
  for (int32_t i = 0; i < World.texture_count; i++) release_texture(&World.textures[i]);
  for (int32_t i = 0; i < World.object_type_count; i++) free_mesh(World.object_types[i].mesh);
  free(World.billboard_ranges);
  free(World.placed_objects);
  free(World.object_types);
  plat_release_index_buffer(World.ground_index_buffer);
  plat_release_vertex_buffer(World.billboard_vertex_buffer);
  plat_release_index_buffer(World.billboard_index_buffer);
  for (PlatVertexBuffer* b : World.ground_vertex_buffers) plat_release_vertex_buffer(b);
  release_texture(&World.cloud_texture);
  World = WorldTables{};
}

void forget_ground_vertex_buffers() {
  for (PlatVertexBuffer*& b : World.ground_vertex_buffers) b = nullptr;
}
