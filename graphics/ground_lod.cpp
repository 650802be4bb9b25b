// The ground's levels of detail: each three-layer quad simplified with
// meshoptimizer at a few error targets, its open border locked so that
// neighbouring quads and cells at any levels still meet edge to edge, and
// its vertices whose colour differs from a neighbour's locked too; then each
// level measured against every vertex it leaves out.
#include "graphics/ground_lod.h"

#include "common/binary_reader.h"
#include "platform/plat_files.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

QuadLod* QuadLods = nullptr;
float (*CellBoxes)[6] = nullptr;

static std::vector<MyVtxStructE> KeptVertices[VertexGroupLimit];

// Error targets of the levels, world units (0.1 m): 15 cm to 2.5 m. Flat,
// even ground reaches its fewest triangles at the first target already; the
// levels after it are then left out.
static const float LevelTargets[GroundLodLevelLimit] = {1.5f, 4.0f, 10.0f, 25.0f};
// A level is kept only with at most this share of the previous one's triangles.
static const float LevelShrink = 0.8f;
// Colour of a vertex: the weights of layers 2 and 3 and the shade (0 ... 1, as
// the pixel shaders use them) and the normal, whose light the ground shows.
const int AttributeCount = 6;
// Both ends of an edge whose colours differ by more than this (any of the six
// values) are never moved: dirt shoulders, patch edges and shading keep their
// place. A vertex a level leaves out whose colour differs by more than
// ShowDifference from the level's surface at its place moves a colour change
// by up to its distance to the corners of the triangle covering it.
static const float LockDifference = 0.05f;
static const float ShowDifference = 0.1f;
// Quads with fewer triangles are always drawn whole.
static const int32_t MinQuadTriangles = 8;
// First bytes of the levels' file beside the scenario. The file's key holds
// the settings above too, so a file made with others is made again.
static const char LodFileMagic[8] = {'D', 'T', 'G', 'L', 'O', 'D', '0', '1'};

void keep_lod_vertices(int g, const MyVtxStructE* records, int32_t count) {
  if (g < 0 || g >= VertexGroupLimit || count <= 0) return;
  try {
    KeptVertices[g].assign(records, records + count);
  } catch (const std::bad_alloc&) {
    KeptVertices[g].clear();  // the group's quads are drawn whole
  }
}

void release_ground_lod() {
  free(QuadLods);
  QuadLods = nullptr;
  free(CellBoxes);
  CellBoxes = nullptr;
  for (std::vector<MyVtxStructE>& v : KeptVertices) std::vector<MyVtxStructE>().swap(v);
}

// A layer weight or the shade as the pixel shaders read it: clamp(8 c - 3.5).
static float blend_weight(uint32_t blend, int shift) {
  float c = float((blend >> shift) & 0xFF) / 255.0f;
  return std::clamp(8.0f * c - 3.5f, 0.0f, 1.0f);
}

static float normal_component(uint32_t packed, int shift) { return float((packed >> shift) & 0xFF) / 255.0f * 2.0f - 1.0f; }

// One quad's triangles with its vertices numbered locally.
struct QuadMesh {
  std::vector<uint32_t> group_index;  // local vertex -> index in the vertex group
  std::vector<float> pos;             // 3 per local vertex
  std::vector<float> attr;            // AttributeCount per local vertex
  std::vector<uint32_t> indices;      // local
  float lo[2], hi[2];                 // x, z bounds
};

static float attribute_difference(const float* a, const float* b) {
  float d = 0;
  for (int k = 0; k < AttributeCount; k++) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

static void gather_quad(const Quad& quad, const std::vector<MyVtxStructE>& group, std::vector<int32_t>& local,
                        QuadMesh* m) {
  m->group_index.clear();
  m->pos.clear();
  m->attr.clear();
  m->indices.clear();
  m->lo[0] = m->lo[1] = std::numeric_limits<float>::max();
  m->hi[0] = m->hi[1] = -std::numeric_limits<float>::max();
  const uint16_t* src = Ground.world_indices + 3 * size_t(quad.first_tri);
  for (size_t i = 0; i < 3 * size_t(quad.tri_count); i++) {
    uint16_t g = src[i];
    if (local[g] < 0) {
      local[g] = int32_t(m->group_index.size());
      m->group_index.push_back(g);
      const MyVtxStructE& v = group[g];
      m->pos.insert(m->pos.end(), v.pos, v.pos + 3);
      const float a[AttributeCount] = {blend_weight(v.blend, BlendLayer2Shift), blend_weight(v.blend, BlendLayer3Shift),
                                       blend_weight(v.blend, BlendShadeShift), normal_component(v.normal, 16),
                                       normal_component(v.normal, 8),          normal_component(v.normal, 0)};
      m->attr.insert(m->attr.end(), a, a + AttributeCount);
      m->lo[0] = std::min(m->lo[0], v.pos[0]);
      m->hi[0] = std::max(m->hi[0], v.pos[0]);
      m->lo[1] = std::min(m->lo[1], v.pos[2]);
      m->hi[1] = std::max(m->hi[1], v.pos[2]);
    }
    m->indices.push_back(uint32_t(local[g]));
  }
  for (uint32_t g : m->group_index) local[g] = -1;
}

// Positions for the simplifier, with one extra, unused copy of each vertex
// that must not move: a position shared by a vertex that no triangle uses
// is one the simplifier never collapses (it cannot tell which attributes the
// two would keep).
static std::vector<float> positions_with_locks(const QuadMesh& m) {
  size_t n = m.group_index.size();
  std::vector<bool> locked(n, false);
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    for (int e = 0; e < 3; e++) {
      uint32_t a = m.indices[t + size_t(e)], b = m.indices[t + size_t((e + 1) % 3)];
      if (attribute_difference(&m.attr[AttributeCount * a], &m.attr[AttributeCount * b]) > LockDifference)
        locked[a] = locked[b] = true;
    }
  }
  std::vector<float> pos = m.pos;
  for (size_t v = 0; v < n; v++)
    if (locked[v]) pos.insert(pos.end(), m.pos.begin() + ptrdiff_t(3 * v), m.pos.begin() + ptrdiff_t(3 * v + 3));
  return pos;
}

// The largest distance (world units) by which a level moves the ground at a
// vertex of the full quad that it leaves out: the vertex's height above or
// below the level's triangle that covers it seen from above, and, where its
// colour differs from the level's there by more than ShowDifference, its
// distance to the farthest corner of that triangle. Infinite when no
// triangle covers it.
static float level_deviation(const QuadMesh& m, const uint32_t* idx, size_t count) {
  const int G = 16;  // buckets per side of the quad's bounds
  const float sx = float(G) / std::max(m.hi[0] - m.lo[0], 1e-3f), sz = float(G) / std::max(m.hi[1] - m.lo[1], 1e-3f);
  auto bucket = [&](float v, float lo, float s) { return std::clamp(int(std::floor((v - lo) * s)), 0, G - 1); };
  std::vector<std::vector<uint32_t>> buckets(G * G);
  for (size_t t = 0; t + 2 < count; t += 3) {
    float x0 = std::numeric_limits<float>::max(), x1 = -x0, z0 = x0, z1 = -x0;
    for (int k = 0; k < 3; k++) {
      const float* p = &m.pos[3 * idx[t + size_t(k)]];
      x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), z0 = std::min(z0, p[2]), z1 = std::max(z1, p[2]);
    }
    for (int bz = bucket(z0, m.lo[1], sz); bz <= bucket(z1, m.lo[1], sz); bz++)
      for (int bx = bucket(x0, m.lo[0], sx); bx <= bucket(x1, m.lo[0], sx); bx++)
        buckets[size_t(bz * G + bx)].push_back(uint32_t(t));
  }
  std::vector<bool> kept(m.group_index.size(), false);
  for (size_t i = 0; i < count; i++) kept[idx[i]] = true;
  float worst = 0;
  for (size_t v = 0; v < kept.size(); v++) {
    if (kept[v]) continue;
    const float* p = &m.pos[3 * v];
    float best_dy = std::numeric_limits<float>::infinity(), best_move = 0;
    for (uint32_t t : buckets[size_t(bucket(p[2], m.lo[1], sz) * G + bucket(p[0], m.lo[0], sx))]) {
      const float* a = &m.pos[3 * idx[t]];
      const float* b = &m.pos[3 * idx[t + 1]];
      const float* c = &m.pos[3 * idx[t + 2]];
      float d = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
      if (std::fabs(d) < 1e-6f) continue;
      float w1 = ((p[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (p[2] - a[2])) / d;
      float w2 = ((b[0] - a[0]) * (p[2] - a[2]) - (p[0] - a[0]) * (b[2] - a[2])) / d;
      float w0 = 1 - w1 - w2;
      const float eps = -1e-4f;
      if (w0 < eps || w1 < eps || w2 < eps) continue;
      float dy = std::fabs(w0 * a[1] + w1 * b[1] + w2 * c[1] - p[1]);
      if (dy >= best_dy) continue;
      best_dy = dy;
      float colour[AttributeCount];
      for (int k = 0; k < AttributeCount; k++)
        colour[k] = w0 * m.attr[AttributeCount * idx[t] + size_t(k)] + w1 * m.attr[AttributeCount * idx[t + 1] + size_t(k)] +
                    w2 * m.attr[AttributeCount * idx[t + 2] + size_t(k)];
      best_move = 0;
      if (attribute_difference(colour, &m.attr[AttributeCount * v]) > ShowDifference) {
        for (const float* q : {a, b, c})
          best_move = std::max(best_move, std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]));
      }
    }
    worst = std::max({worst, best_dy, best_move});
  }
  return worst;
}

// The levels of quad q; their indices go to *out, which starts at
// first_index in the world index buffer.
static void build_quad_levels(int32_t q, uint32_t first_index, std::vector<uint16_t>* out,
                              std::vector<int32_t>& local, QuadMesh& m) {
  QuadLod& lod = QuadLods[q];
  const Quad& quad = Ground.quads[q];
  if (quad_shader_type(quad) != 0 || quad.tri_count < MinQuadTriangles) return;
  if (quad.vertex_slot < 0 || quad.vertex_slot >= VertexGroupLimit) return;
  const std::vector<MyVtxStructE>& group = KeptVertices[quad.vertex_slot];
  if (group.size() != size_t(Ground.vertex_groups[quad.vertex_slot].count)) return;
  gather_quad(quad, group, local, &m);
  std::vector<float> pos = positions_with_locks(m);
  size_t vertex_count = pos.size() / 3;
  float scale = meshopt_simplifyScale(m.pos.data(), m.group_index.size(), 3 * sizeof(float));
  if (!(scale > 0)) return;
  // Each level is simplified from the one before: the simplifier's own error
  // then adds to the previous level's, and the measure below compares the
  // level with the full quad.
  std::vector<uint32_t> source = m.indices, dst(m.indices.size());
  int32_t previous = quad.tri_count;
  float previous_error = 0;
  for (float target : LevelTargets) {
    if (target <= previous_error) continue;
    float relative = 0;
    size_t n = meshopt_simplify(dst.data(), source.data(), source.size(), pos.data(), vertex_count, 3 * sizeof(float),
                                0, (target - previous_error) / scale, meshopt_SimplifyLockBorder, &relative);
    int32_t tris = int32_t(n / 3);
    if (tris == 0 || float(tris) > LevelShrink * float(previous)) continue;
    float error = std::max(previous_error + relative * scale, level_deviation(m, dst.data(), n));
    if (!std::isfinite(error)) continue;
    int32_t l = lod.level_count++;
    lod.first_index[l] = first_index + uint32_t(out->size());
    lod.tri_count[l] = tris;
    lod.error[l] = error;
    for (size_t i = 0; i < n; i++) out->push_back(uint16_t(m.group_index[dst[i]]));
    previous = tris;
    previous_error = error;
    source.assign(dst.begin(), dst.begin() + ptrdiff_t(n));
  }
}

// The box of every vertex of the cell's quads (all types).
static void build_cell_boxes() {
  for (int32_t c = 0; c < Ground.grid_cell_count; c++) {
    const GridCell& cell = Ground.grid_cells[c];
    float* b = CellBoxes[c];
    for (int k = 0; k < 3; k++) b[k] = cell.centre[k], b[3 + k] = cell.centre[k];
    for (int32_t q = cell.first_quad; q < cell.first_quad + cell.quad_count; q++) {
      const Quad& quad = Ground.quads[q];
      if (quad.vertex_slot < 0 || quad.vertex_slot >= VertexGroupLimit) continue;
      const VertexGroup& group = Ground.vertex_groups[quad.vertex_slot];
      const uint16_t* idx = Ground.world_indices + 3 * size_t(quad.first_tri);
      for (size_t i = 0; i < 3 * size_t(quad.tri_count); i++) {
        if (idx[i] >= group.count) continue;
        const float* p = group.copy[idx[i]].pos;
        for (int k = 0; k < 3; k++) b[k] = std::min(b[k], p[k]), b[3 + k] = std::max(b[3 + k], p[k]);
      }
    }
  }
}

// FNV-1a over what the levels are made from: the full vertex records, the
// index list and the quads' triangles, types and groups.
struct LodKey {
  uint64_t h = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T> void add(T v) { add(&v, sizeof v); }
};

static uint64_t lod_key() {
  LodKey k;
  k.add(LodFileMagic, sizeof LodFileMagic);
  k.add(LevelTargets, sizeof LevelTargets);
  k.add(LevelShrink), k.add(LockDifference), k.add(ShowDifference), k.add(MinQuadTriangles);
  for (const std::vector<MyVtxStructE>& g : KeptVertices) {
    k.add(uint64_t(g.size()));
    k.add(g.data(), g.size() * sizeof(MyVtxStructE));
  }
  k.add(Ground.world_indices, size_t(Ground.world_index_count) * 2);
  for (int32_t q = 0; q < Ground.quad_count; q++) {
    const Quad& quad = Ground.quads[q];
    k.add(quad.first_tri), k.add(quad.tri_count), k.add(quad.flags), k.add(quad.vertex_slot);
  }
  return k.h;
}

// Bytes per quad in the file: the level count, then per level its first
// index (counted from the file's own list), triangle count and error.
static const size_t LodQuadBytes = 4 + GroundLodLevelLimit * 12;

// The levels of the file at path when it was made from this very ground and
// every range it names lies in its index list and its vertex group; false
// otherwise (the levels are then made again).
static bool read_lod_file(const char* path, uint64_t key, uint32_t first_index, std::vector<uint16_t>* indices) {
  BinaryReader r;
  if (!path || !reader_open(&r, path)) return false;
  uint8_t head[24];
  bool ok = reader_read(&r, head, sizeof head) && std::memcmp(head, LodFileMagic, 8) == 0 &&
            (uint64_t(get_u32(head + 8)) | uint64_t(get_u32(head + 12)) << 32) == key &&
            get_i32(head + 16) == Ground.quad_count && reader_holds(&r, Ground.quad_count, LodQuadBytes);
  uint32_t count = ok ? get_u32(head + 20) : 0;
  std::vector<uint8_t> table(ok ? size_t(Ground.quad_count) * LodQuadBytes : 0);
  ok = ok && reader_read(&r, table.data(), table.size()) && reader_holds(&r, int64_t(count), 2);
  if (ok) {
    indices->resize(count);
    ok = reader_read(&r, indices->data(), size_t(count) * 2);
  }
  reader_close(&r);
  for (int32_t q = 0; q < Ground.quad_count && ok; q++) {
    const uint8_t* p = table.data() + size_t(q) * LodQuadBytes;
    QuadLod& lod = QuadLods[q];
    lod.level_count = get_i32(p);
    const Quad& quad = Ground.quads[q];
    ok = lod.level_count >= 0 && lod.level_count <= GroundLodLevelLimit &&
         (lod.level_count == 0 || (quad.vertex_slot >= 0 && quad.vertex_slot < VertexGroupLimit));
    for (int32_t l = 0; l < lod.level_count && ok; l++) {
      uint32_t first = get_u32(p + 4 + 12 * l);
      int32_t tris = get_i32(p + 8 + 12 * l);
      float error = get_f32(p + 12 + 12 * l);
      ok = tris > 0 && tris < quad.tri_count && first <= count && uint64_t(count - first) >= 3 * uint64_t(tris) &&
           std::isfinite(error) && error >= 0;
      for (uint32_t i = first; ok && i < first + 3 * uint32_t(tris); i++)
        ok = (*indices)[i] < Ground.vertex_groups[quad.vertex_slot].count;
      lod.first_index[l] = first_index + first;
      lod.tri_count[l] = tris;
      lod.error[l] = error;
    }
  }
  if (!ok) {
    indices->clear();
    std::memset(QuadLods, 0, size_t(Ground.quad_count) * sizeof(QuadLod));
  }
  return ok;
}

static void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

// Writes the levels beside the scenario, as the packed textures are: a file
// that cannot be written completely is removed, and the levels are made
// again at the next load.
static void write_lod_file(const char* path, uint64_t key, uint32_t first_index, const std::vector<uint16_t>& indices) {
  if (!path) return;
  std::vector<uint8_t> out(LodFileMagic, LodFileMagic + 8);
  put_u32(out, uint32_t(key));
  put_u32(out, uint32_t(key >> 32));
  put_u32(out, uint32_t(Ground.quad_count));
  put_u32(out, uint32_t(indices.size()));
  for (int32_t q = 0; q < Ground.quad_count; q++) {
    const QuadLod& lod = QuadLods[q];
    put_u32(out, uint32_t(lod.level_count));
    for (int32_t l = 0; l < GroundLodLevelLimit; l++) {
      bool used = l < lod.level_count;
      float error = used ? lod.error[l] : 0.0f;
      uint32_t bits;
      std::memcpy(&bits, &error, 4);
      put_u32(out, used ? lod.first_index[l] - first_index : 0);
      put_u32(out, used ? uint32_t(lod.tri_count[l]) : 0);
      put_u32(out, bits);
    }
  }
  for (uint16_t i : indices) out.push_back(uint8_t(i)), out.push_back(uint8_t(i >> 8));
  FILE* f = plat_fopen(path, "wb");
  if (!f) return;
  bool written = fwrite(out.data(), 1, out.size(), f) == out.size();
  if (fclose(f) != 0) written = false;
  if (!written) plat_remove_file(path);
}

bool build_ground_lod(const char* lod_path, uint32_t first_index, std::vector<uint16_t>* indices) {
  indices->clear();
  QuadLods = static_cast<QuadLod*>(calloc(size_t(std::max(Ground.quad_count, 1)), sizeof(QuadLod)));
  CellBoxes = static_cast<float(*)[6]>(calloc(size_t(std::max(Ground.grid_cell_count, 1)), sizeof(float[6])));
  if (!QuadLods || !CellBoxes) {
    release_ground_lod();
    return false;
  }
  build_cell_boxes();
  try {
    uint64_t key = lod_key();
    if (!read_lod_file(lod_path, key, first_index, indices)) {
      std::vector<int32_t> local(65536, -1);
      QuadMesh m;
      for (int32_t q = 0; q < Ground.quad_count; q++) build_quad_levels(q, first_index, indices, local, m);
      write_lod_file(lod_path, key, first_index, *indices);
    }
  } catch (const std::bad_alloc&) {
    release_ground_lod();
    indices->clear();
    return false;
  }
  for (std::vector<MyVtxStructE>& v : KeptVertices) std::vector<MyVtxStructE>().swap(v);
  return true;
}

void choose_ground_level(int32_t q, float px_per_unit, float max_px, uint32_t* first_index, int32_t* tri_count) {
  const Quad& quad = Ground.quads[q];
  *first_index = 3 * uint32_t(quad.first_tri);
  *tri_count = quad.tri_count;
  if (!QuadLods || !(max_px > 0)) return;
  const QuadLod& lod = QuadLods[q];
  for (int32_t l = lod.level_count - 1; l >= 0; l--) {
    if (lod.error[l] * px_per_unit <= max_px) {
      *first_index = lod.first_index[l];
      *tri_count = lod.tri_count[l];
      return;
    }
  }
}
