// Object types with their meshes and sign settings, the placed objects' track
// positions, and the merge of all placed billboards into one vertex buffer
// and one index buffer.
#include "graphics/scenario_world.h"
#include "graphics/scenario_load.h"
#include "graphics/scenario_objects.h"

#include "common/services.h"
#include "graphics/mesh.h"
#include "platform/plat_files.h"
#include "platform/plat_ini.h"
#include "track/track.h"

#include <cstdio>
#include <cstring>

// Colours of merged billboard vertices: shaded objects are darker, and their
// alpha selects the shaded light in the billboard shader.
static const uint32_t ShadedBillboardColour = 0xFF202020;
static const uint32_t LitBillboardColour = 0x00404040;

bool load_object_types(BinaryReader* r, const char (*names)[32], int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    ObjectType& t = World.object_types[i];
    std::memcpy(t.name, names[i], sizeof t.name);
    t.name[sizeof t.name - 1] = '\0';
    t.mesh = -1;
    char path[256], folder[256], objects[256], file[40];
    if (scenario_path(path, "Scenarios\\%s\\Objects\\%s.mox", World.scenario_name, t.name) &&
        scenario_path(folder, "Scenarios\\%s\\Objects\\Textures", World.scenario_name) &&
        scenario_path(objects, "Scenarios\\%s\\Objects", World.scenario_name)) {
      snprintf(file, sizeof file, "%s.mox", t.name);
      // A name that leaves the working directory is a missing mesh.
      if (plat_data_name_inside(objects, file))
        t.mesh = load_mesh_or_warn(path, folder);
      else
        debug_printf("Loading Object \"%s\" failed !\n", path);
    }
    t.SchildSpur = 0;
    t.Sichtbar = 1;
    World.object_type_count = i + 1;
  }
  uint8_t kinds[ObjectTypeLimit * 2];
  if (!reader_read(r, kinds, size_t(count) * 2)) return false;
  for (int32_t i = 0; i < count; i++) World.object_types[i].kind = get_i16(kinds + 2 * i);
  return true;
}

// SchildTypen.ini lies in the working directory. It is opened by its name
// relative to it, so the directory's own name (which on this platform may hold
// a backslash) is never taken apart as a data path.
void read_sign_settings() {
  const char* ini = "SchildTypen.ini";
  for (int32_t i = 0; i < World.object_type_count; i++) {
    ObjectType& t = World.object_types[i];
    t.SchildSpur = int16_t(plat_ini_get_int("SchildSpur", t.name, 0, ini));
    t.Sichtbar = int16_t(plat_ini_get_int("Sichtbar", t.name, 1, ini));
  }
}

void place_objects_on_track() {
  int32_t hint = 1;
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    PlacedObject& o = World.placed_objects[j];
    int32_t i = track_index_at(o.track_dist, hint);
    hint = i;
    o.track_index = i;
    // Entry i + 1 always exists (the copy of point 0 follows the last point).
    const TrackPoint& a = TrackPoints[i];
    const TrackPoint& b = TrackPoints[i + 1];
    float f = (o.track_dist - a.dist) / (b.dist - a.dist);
    // Not a number (two points at one distance) counts as 0.
    o.track_frac = f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f);
  }
}

// The mesh of a placed object that is merged as a billboard, or null.
static Mesh* billboard_mesh(const PlacedObject& o) {
  const ObjectType& t = World.object_types[o.type];
  if (t.kind != BillboardKind || t.mesh < 0) return nullptr;
  return mesh_at(t.mesh);
}

// Appends one object's mesh to the merged buffers at its range.
static void append_billboard(const PlacedObject& o, Mesh* m, const BillboardRange& range, BillboardVertex* vertices,
                             uint16_t* indices) {
  bool sized = plat_vertex_buffer_size(m->vertex_buffer) >= uint64_t(range.vertex_count) * MeshVertexSize &&
               plat_index_buffer_size(m->index_buffer) >= uint64_t(range.tri_count) * 6;
  const uint8_t* src = sized ? static_cast<const uint8_t*>(
                                   plat_lock_vertex_buffer(m->vertex_buffer, 0, 0, PLAT_LOCK_READ_ONLY))
                             : nullptr;
  const uint16_t* src_idx = src ? static_cast<const uint16_t*>(
                                      plat_lock_index_buffer(m->index_buffer, 0, 0, PLAT_LOCK_READ_ONLY))
                                : nullptr;
  BillboardVertex* out = vertices + range.first_vertex;
  uint16_t* out_idx = indices + size_t(range.first_tri) * 3;
  if (!src_idx) {
    // A mesh that cannot be read leaves its range degenerate.
    std::memset(out, 0, size_t(range.vertex_count) * sizeof(BillboardVertex));
    std::memset(out_idx, 0, size_t(range.tri_count) * 6);
    if (src) plat_unlock_vertex_buffer(m->vertex_buffer);
    return;
  }
  for (int32_t v = 0; v < range.vertex_count; v++) {
    const uint8_t* mv = src + size_t(v) * MeshVertexSize;
    BillboardVertex& bv = out[v];
    for (int k = 0; k < 3; k++) {
      bv.corner[k] = get_f32(mv + 4 * k) * o.scale;
      bv.object_pos[k] = o.pos[k];
      bv.normal[k] = get_f32(mv + 12 + 4 * k);
    }
    bv.normal[2] -= 0.33f;
    bv.uv[0] = get_f32(mv + 24);
    bv.uv[1] = get_f32(mv + 28);
    bv.colour = o.shade ? ShadedBillboardColour : LitBillboardColour;
  }
  // Indices move by the object's first merged vertex, in 16 bits.
  for (int64_t k = 0; k < int64_t(range.tri_count) * 3; k++) {
    out_idx[k] = uint16_t(src_idx[k] + uint16_t(range.first_vertex));
  }
  plat_unlock_index_buffer(m->index_buffer);
  plat_unlock_vertex_buffer(m->vertex_buffer);
}

bool merge_billboards() {
  int64_t tris = 0, verts = 0;
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    BillboardRange& range = World.billboard_ranges[j];
    range = BillboardRange{nullptr, -1, 0, 0, 0};
    Mesh* m = billboard_mesh(World.placed_objects[j]);
    if (!m) continue;
    range.texture = m->material_count > 0 ? m->materials[0].tex[0].texture : nullptr;
    range.first_tri = int32_t(tris);
    range.tri_count = m->triangle_count;
    range.first_vertex = int32_t(verts);
    range.vertex_count = m->vertex_count;
    tris += m->triangle_count;
    verts += m->vertex_count;
    // Beyond the sizes a buffer can have, the merge cannot be made.
    if (tris * 6 > INT32_MAX || verts * int64_t(sizeof(BillboardVertex)) > INT32_MAX) return false;
  }
  if (verts == 0) return true;

  uint32_t index_bytes = uint32_t(tris * 6), vertex_bytes = uint32_t(verts * int64_t(sizeof(BillboardVertex)));
  World.billboard_index_buffer = plat_create_index_buffer(index_bytes, PLAT_BUFFER_STATIC);
  uint16_t* indices = World.billboard_index_buffer
                          ? static_cast<uint16_t*>(
                                plat_lock_index_buffer(World.billboard_index_buffer, 0, index_bytes, PLAT_LOCK_NORMAL))
                          : nullptr;
  if (!indices) return false;
  World.billboard_vertex_buffer = plat_create_vertex_buffer(vertex_bytes, PLAT_BUFFER_STATIC);
  BillboardVertex* vertices = World.billboard_vertex_buffer
                                  ? static_cast<BillboardVertex*>(plat_lock_vertex_buffer(
                                        World.billboard_vertex_buffer, 0, vertex_bytes, PLAT_LOCK_NORMAL))
                                  : nullptr;
  if (!vertices) {
    // Without the merged vertex buffer there are no billboards to draw: the
    // merge stops, the scenario loads on, and no range points into buffers.
    plat_unlock_index_buffer(World.billboard_index_buffer);
    plat_release_index_buffer(World.billboard_index_buffer);
    World.billboard_index_buffer = nullptr;
    plat_release_vertex_buffer(World.billboard_vertex_buffer);
    World.billboard_vertex_buffer = nullptr;
    for (int32_t j = 0; j < World.placed_object_count; j++)
      World.billboard_ranges[j] = BillboardRange{nullptr, -1, 0, 0, 0};
    return true;
  }
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    Mesh* m = billboard_mesh(World.placed_objects[j]);
    if (m) append_billboard(World.placed_objects[j], m, World.billboard_ranges[j], vertices, indices);
  }
  plat_unlock_vertex_buffer(World.billboard_vertex_buffer);
  plat_unlock_index_buffer(World.billboard_index_buffer);
  return true;
}
