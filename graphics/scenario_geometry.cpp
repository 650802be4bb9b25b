// World geometry of a scenario: the level header (.lvl), the vertex groups
// (.vtx) and the index list (.idx), and the vertex group of every quad.
#include "graphics/scenario_world.h"
#include "graphics/scenario_load.h"
#include "graphics/scenario_geometry.h"

#include "common/services.h"
#include "graphics/ground_lod.h"

#include <cstdlib>
#include <cstring>
#include <vector>

static const int LevelFileSize = 64;

// Groups with vertices in the file whose buffer the device refused: they stay
// empty, and so do the quads drawn from them.
static bool group_refused[VertexGroupLimit];

bool read_level_file(const char* path, StartView* start, float sun[3]) {
  BinaryReader r;
  if (!reader_open(&r, path)) return false;
  uint8_t level[LevelFileSize];
  bool ok = reader_read(&r, level, sizeof level);
  reader_close(&r);
  if (!ok) {
    report_damaged_file(path);
    return false;
  }
  get_f32s(level + 0, start->pos, 3);
  get_f32s(level + 12, start->orient, 9);
  get_f32s(level + 48, sun, 3);
  return true;
}

// Group g of count records: buffer, records read into it, the ground's copy.
// Returns false on a short file or when memory for the copy runs out; a
// buffer the device refuses leaves the group empty and its records are skipped.
static bool read_vertex_group(BinaryReader* r, int g, int32_t count) {
  uint32_t bytes = uint32_t(count) * uint32_t(sizeof(MyVtxStructE));
  PlatVertexBuffer* vb = plat_create_vertex_buffer(bytes, PLAT_BUFFER_STATIC);
  uint8_t* data = vb ? static_cast<uint8_t*>(plat_lock_vertex_buffer(vb, 0, bytes, PLAT_LOCK_NORMAL)) : nullptr;
  if (!data) {
    plat_release_vertex_buffer(vb);
    return reader_skip(r, bytes);
  }
  bool ok = reader_read(r, data, bytes) && set_vertex_group(g, data, count);
  if (ok) keep_lod_vertices(g, reinterpret_cast<const MyVtxStructE*>(data), count);
  plat_unlock_vertex_buffer(vb);
  if (!ok) {
    plat_release_vertex_buffer(vb);
    return false;
  }
  World.ground_vertex_buffers[g] = vb;
  return true;
}

bool read_vertex_file(const char* path) {
  BinaryReader r;
  if (!reader_open(&r, path)) return false;
  uint8_t header[VertexGroupLimit * 4];
  int32_t counts[VertexGroupLimit];
  bool ok = reader_read(&r, header, sizeof header);
  int64_t all = 0;
  // Only a count above 0 has records: a negative count is an empty group.
  for (int g = 0; g < VertexGroupLimit && ok; g++) {
    counts[g] = get_i32(header + 4 * g);
    if (counts[g] < 0) counts[g] = 0;
    all += counts[g];
  }
  // Every group's records must be in the file before any buffer is made.
  ok = ok && reader_holds(&r, all, sizeof(MyVtxStructE)) && all <= int64_t(UINT32_MAX / sizeof(MyVtxStructE));
  int32_t total = 0;
  for (int g = 0; g < VertexGroupLimit; g++) group_refused[g] = false;
  for (int g = 0; g < VertexGroupLimit && ok; g++) {
    if (counts[g] <= 0) continue;
    total += counts[g];
    ok = read_vertex_group(&r, g, counts[g]);
    group_refused[g] = ok && !World.ground_vertex_buffers[g];
  }
  reader_close(&r);
  if (!ok) {
    report_damaged_file(path);
    return false;
  }
  debug_printf(" Num vertices: %i\n", total);
  debug_printf(" sizeof(MyVtxStructE): %i\n", int(sizeof(MyVtxStructE)));
  return true;
}

bool read_index_file(const char* path) {
  BinaryReader r;
  if (!reader_open(&r, path)) return false;
  uint8_t head[4];
  bool ok = reader_read(&r, head, sizeof head);
  int32_t n = ok ? get_i32(head) : -1;
  ok = n >= 0 && reader_holds(&r, n, 2);
  uint16_t* indices = ok && n > 0 ? static_cast<uint16_t*>(malloc(size_t(n) * 2)) : nullptr;
  if (ok && n > 0 && !indices) {
    reader_close(&r);
    return false;
  }
  ok = ok && reader_read(&r, indices, size_t(n) * 2);
  reader_close(&r);
  if (!ok) {
    free(indices);
    report_damaged_file(path);
    return false;
  }
  take_ground_indices(indices, n);
  // The device must take the index list: a world without it cannot be drawn.
  if (n > 0) {
    uint32_t bytes = uint32_t(n) * 2;
    World.ground_index_buffer = plat_create_index_buffer(bytes, PLAT_BUFFER_DYNAMIC);
    void* dst = World.ground_index_buffer
                    ? plat_lock_index_buffer(World.ground_index_buffer, 0, bytes, PLAT_LOCK_NORMAL)
                    : nullptr;
    if (!dst) return false;
    std::memcpy(dst, indices, bytes);
    plat_unlock_index_buffer(World.ground_index_buffer);
  }
  debug_printf(" Num Polys: %i\n", n / 3);
  return true;
}

bool add_world_indices(const uint16_t* extra, uint32_t count) {
  if (count == 0) return true;
  uint32_t own = uint32_t(Ground.world_index_count);
  if ((uint64_t(own) + count) * 2 > UINT32_MAX) return false;
  uint32_t bytes = (own + count) * 2;
  PlatIndexBuffer* buffer = plat_create_index_buffer(bytes, PLAT_BUFFER_DYNAMIC);
  uint8_t* dst = buffer ? static_cast<uint8_t*>(plat_lock_index_buffer(buffer, 0, bytes, PLAT_LOCK_NORMAL)) : nullptr;
  if (!dst) {
    plat_release_index_buffer(buffer);
    return false;
  }
  if (own > 0) std::memcpy(dst, Ground.world_indices, size_t(own) * 2);
  std::memcpy(dst + size_t(own) * 2, extra, size_t(count) * 2);
  plat_unlock_index_buffer(buffer);
  plat_release_index_buffer(World.ground_index_buffer);
  World.ground_index_buffer = buffer;
  return true;
}

bool assign_loaded_vertex_groups() { return assign_quad_vertex_groups(group_refused); }
