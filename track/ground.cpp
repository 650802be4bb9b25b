// The ground tables' storage and the functions that fill, check and empty
// them for the scenario loader: the .qad file's cells, quads, triangle
// normals and surface types, the vertex-group copies and the index list.
#include "track/ground.h"

#include <cstdlib>
#include <cstring>
#include <vector>

GroundTables Ground;

const int GroundLayerCount[16] = {3, 3, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};

// calloc of count entries into *table; count 0 leaves it null. False when
// memory runs out.
template <typename T>
static bool allocate(T** table, int64_t count) {
  *table = nullptr;
  if (count <= 0) return true;
  *table = static_cast<T*>(calloc(size_t(count), sizeof(T)));
  return *table != nullptr;
}

bool allocate_ground_tables(const GroundCounts& n) {
  return allocate(&Ground.quads, n.quads) && allocate(&Ground.grid_cells, n.cells) &&
         allocate(&Ground.tri_normals, n.normals);
}

static void decode_cell(const uint8_t* b, GridCell* c) {
  c->first_quad = get_i32(b + 12);
  c->quad_count = get_i32(b + 16);
  get_f32s(b + 20, c->centre, 3);
  c->radius = get_f32(b + 32);
  c->first_object = get_i16(b + 36);
  c->object_count = get_i16(b + 38);
  c->vertex_slot = get_i16(b + 40);
}

static void decode_quad(const uint8_t* b, Quad* q) {
  q->first_tri = get_i32(b + 0);
  q->tri_count = get_i32(b + 4);
  for (int k = 0; k < 3; k++) q->texture[k] = get_i16(b + 8 + 2 * k);
  q->flags = get_i16(b + 14);
  q->sort_value = get_i16(b + 16);
  q->vertex_slot = get_i16(b + 18);
  for (int k = 0; k < 3; k++) {
    get_f32s(b + 20 + 32 * k, q->layer_constants[k], 8);
    q->constant_id[k] = get_i32(b + 116 + 4 * k);
  }
}

bool read_ground_tables(BinaryReader* r, const GroundCounts& n) {
  uint8_t b[QuadRecordSize];
  Ground.grid_cols = n.cols;
  Ground.grid_rows = n.rows;
  for (int32_t c = 0; c < n.cells; c++) {
    if (!reader_read(r, b, CellRecordSize)) return false;
    decode_cell(b, &Ground.grid_cells[c]);
  }
  Ground.grid_cell_count = n.cells;
  for (int32_t q = 0; q < n.quads; q++) {
    if (!reader_read(r, b, QuadRecordSize)) return false;
    decode_quad(b, &Ground.quads[q]);
  }
  Ground.quad_count = n.quads;
  for (int32_t t = 0; t < n.normals; t++) {
    if (!reader_read(r, b, NormalRecordSize)) return false;
    get_f32s(b, Ground.tri_normals[t], 3);
  }
  Ground.tri_normal_count = n.normals;
  return true;
}

// A range first ... first + count - 1 inside a table of size entries.
static bool range_inside(int64_t first, int64_t count, int64_t size) {
  return first >= 0 && count >= 0 && first + count <= size;
}

bool ground_tables_valid(int32_t placed_object_total) {
  for (int32_t c = 0; c < Ground.grid_cell_count; c++) {
    const GridCell& cell = Ground.grid_cells[c];
    if (!range_inside(cell.first_quad, cell.quad_count, Ground.quad_count)) return false;
    if (!range_inside(cell.first_object, cell.object_count, placed_object_total)) return false;
    if (cell.vertex_slot < 0 || cell.vertex_slot >= VertexGroupLimit) return false;
  }
  // Every quad's triangles lie in the index list and have a normal.
  int64_t triangles = Ground.world_index_count / 3;
  if (Ground.tri_normal_count < triangles) triangles = Ground.tri_normal_count;
  for (int32_t q = 0; q < Ground.quad_count; q++) {
    if (!range_inside(Ground.quads[q].first_tri, Ground.quads[q].tri_count, triangles)) return false;
  }
  return true;
}

static void decode_surface(const uint8_t* b, SurfaceType* s) {
  *s = SurfaceType{};
  std::memcpy(s->name, b, sizeof s->name);
  s->name[sizeof s->name - 1] = '\0';
  s->dust = get_i16(b + SurfaceDustOffset);
  s->grip_front = get_i16(b + SurfaceGripFrontOffset);
  s->grip_rear = get_i16(b + SurfaceGripRearOffset);
  s->reserved70 = get_i16(b + SurfaceReserved70Offset);
  s->reserved72 = get_i16(b + SurfaceReserved72Offset);
  s->marks = get_i16(b + SurfaceMarksOffset);
  s->reserved76 = b[SurfaceReserved76Offset];
  s->no_contact = get_i16(b + SurfaceNoContactOffset);
}

bool read_surface_types(BinaryReader* r, int32_t count) {
  if (count == 0) {
    std::memset(Ground.texture_surface, 0, sizeof Ground.texture_surface);
    SurfaceType& d = Ground.surface_types[0];
    d = SurfaceType{};
    std::strcpy(d.name, "Default");
    d.grip_front = 100;
    d.grip_rear = 100;
    d.marks = 1;
    Ground.surface_type_count = 1;
    return true;
  }
  uint8_t b[SurfaceRecordSize];
  for (int32_t i = 0; i < count; i++) {
    if (!reader_read(r, b, sizeof b)) return false;
    decode_surface(b, &Ground.surface_types[i]);
  }
  Ground.surface_type_count = count;
  uint8_t table[ScenarioTextureLimit * 2];
  if (!reader_read(r, table, sizeof table)) return false;
  // Every texture slot names an existing surface type: an entry beyond the
  // surfaces (common for slots a scenario never uses) becomes surface 0.
  for (int t = 0; t < ScenarioTextureLimit; t++) {
    int16_t s = get_i16(table + 2 * t);
    Ground.texture_surface[t] = s >= 0 && s < count ? s : int16_t(0);
  }
  return true;
}

bool set_vertex_group(int g, const uint8_t* records, int32_t count) {
  MyVtxStructE* copy = static_cast<MyVtxStructE*>(calloc(size_t(count), sizeof(MyVtxStructE)));
  if (!copy) return false;
  // Position and blend weights only: all the ground contact reads.
  for (int32_t v = 0; v < count; v++) {
    const uint8_t* rec = records + size_t(v) * sizeof(MyVtxStructE);
    get_f32s(rec, copy[v].pos, 3);
    copy[v].blend = get_u32(rec + 24);
  }
  Ground.vertex_groups[g] = VertexGroup{count, copy};
  return true;
}

void take_ground_indices(uint16_t* indices, int32_t count) {
  Ground.world_indices = indices;
  Ground.world_index_count = count;
}

void set_texture_average_colour(int32_t slot, uint32_t colour) { Ground.texture_average_colour[slot] = colour; }

void map_ground_textures(const int16_t* mapping, int32_t count) {
  for (int32_t q = 0; q < Ground.quad_count; q++) {
    for (int k = 0; k < 3; k++) {
      int16_t t = Ground.quads[q].texture[k];
      Ground.quads[q].texture[k] = (t >= 0 && t < count) ? mapping[t] : int16_t(0);
    }
  }
}

// Indices of the quad's triangles all address vertices of its group.
static bool quad_indices_in_group(const Quad& q) {
  int32_t limit = Ground.vertex_groups[q.vertex_slot].count;
  const uint16_t* idx = Ground.world_indices + size_t(q.first_tri) * 3;
  for (int64_t k = 0; k < int64_t(q.tri_count) * 3; k++) {
    if (idx[k] >= limit) return false;
  }
  return true;
}

bool assign_quad_vertex_groups(const bool refused[VertexGroupLimit]) {
  for (int32_t c = 0; c < Ground.grid_cell_count; c++) {
    const GridCell& cell = Ground.grid_cells[c];
    for (int32_t q = cell.first_quad; q < cell.first_quad + cell.quad_count; q++)
      Ground.quads[q].vertex_slot = cell.vertex_slot;
  }
  // Each quad that a cell reaches is checked once, with its final group. A
  // quad of a group the device refused has no vertices to address: it keeps
  // no triangles, so neither drawing nor the ground contact reads the group.
  std::vector<bool> checked(size_t(Ground.quad_count), false);
  for (int32_t c = 0; c < Ground.grid_cell_count; c++) {
    const GridCell& cell = Ground.grid_cells[c];
    for (int32_t q = cell.first_quad; q < cell.first_quad + cell.quad_count; q++) {
      if (checked[size_t(q)]) continue;
      checked[size_t(q)] = true;
      Quad& quad = Ground.quads[q];
      if (refused[quad.vertex_slot]) {
        quad.tri_count = 0;
        continue;
      }
      if (!quad_indices_in_group(quad)) return false;
    }
  }
  return true;
}

void release_ground() {
  free(Ground.tri_normals);
  Ground.tri_normals = nullptr;
  Ground.tri_normal_count = 0;
  free(Ground.quads);
  Ground.quads = nullptr;
  Ground.quad_count = 0;
  free(Ground.grid_cells);
  Ground.grid_cells = nullptr;
  Ground.grid_cell_count = 0;
  Ground.grid_cols = Ground.grid_rows = 0;
  free(Ground.world_indices);
  Ground.world_indices = nullptr;
  Ground.world_index_count = 0;
  for (VertexGroup& g : Ground.vertex_groups) {
    free(g.copy);
    g = VertexGroup{0, nullptr};
  }
  Ground.surface_type_count = 0;
  std::memset(Ground.texture_surface, 0, sizeof Ground.texture_surface);
}
