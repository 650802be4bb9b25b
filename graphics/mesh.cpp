// Mesh files and the mesh table. A ".mox" file (little-endian, no padding):
// header of 8 u32 (magic "!XOM", -, vertex count, triangle count, batch count,
// material count, -, -); vertices of 40 bytes (position, normal, texture u, v,
// 8 unused bytes); triangles of 3 u16; batches of 6 u16; materials of 336 bytes.
#include "graphics/mesh.h"

#include "common/binary_reader.h"
#include "common/services.h"
#include "graphics/mesh_material.h"
#include "graphics/texture.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

// A mesh handle is its index in this table; register_mesh fills entries and free_mesh empties
// them.
Mesh* MeshTable[MeshTableSize];
int32_t MeshCount = 0;

static const uint32_t MeshMagic = 0x4D4F5821;  // "!XOM"
// Each file vertex carries 8 bytes beyond the 32 (MeshVertexSize) copied into the vertex buffer;
// fill_mesh drops them.
static const uint32_t FileVertexSize = 40;
static const uint32_t FileBatchSize = 12;
static const uint32_t FileMaterialSize = 336;
// Mesh textures are loaded without block compression: their colours and
// alpha stay exact.
static const bool MeshTexturesCompressed = false;

Mesh* mesh_at(int32_t handle) {
  if (handle < 0 || handle >= MeshTableSize) return nullptr;
  return MeshTable[handle];
}

void free_mesh(int32_t handle) {
  // mesh_at rejects out-of-range handles and empty entries, so freeing the same handle twice does
  // nothing the second time.
  Mesh* m = mesh_at(handle);
  if (!m) return;
  if (m->materials) {
    // Only slot 0 holds a texture reference; each material gives back its own, shared textures
    // included, because fill_mesh takes one reference per material.
    for (int32_t i = 0; i < m->material_count; i++) release_texture(&m->materials[i].tex[0].texture);
  }
  delete[] m->batches;
  delete[] m->materials;
  plat_release_vertex_buffer(m->vertex_buffer);
  plat_release_index_buffer(m->index_buffer);
  delete m;
  // After clearing the entry, trailing empty entries are dropped: with 8 in use, freeing entry 5
  // leaves MeshCount at 8, and freeing entry 7 afterwards lowers it to 7, or to 5 if entry 6 is
  // empty too.
  MeshTable[handle] = nullptr;
  while (MeshCount > 0 && !MeshTable[MeshCount - 1]) MeshCount--;
}

// The first empty entry below MeshCount, else entry MeshCount; -1 when full.
static int32_t register_mesh(Mesh* m) {
  int32_t h = 0;
  while (h < MeshCount && MeshTable[h]) h++;
  // Holes left by free_mesh are reused before the count grows; when all 256 entries are filled, h
  // reaches MeshTableSize and the mesh is refused.
  if (h >= MeshTableSize) return -1;
  MeshTable[h] = m;
  if (h == MeshCount) MeshCount++;
  return h;
}

static void read_material(const uint8_t* p, MeshMaterial* m) {
  // Zeroing leaves XDiffuse, XSpecular, MatClass and TexFlags at 0, which draw_batch reads as
  // untextured variant 0 and opaque blend mode 0.
  memset(m, 0, sizeof *m);
  m->id = int32_t(get_u32(p));
  m->Diffuse = get_u32(p + 4);
  m->Specular = get_u32(p + 8);
  m->Ambient = get_u32(p + 12);
  m->Specular2 = get_u32(p + 16);
  m->Transparency = get_f32(p + 32);
  m->TexOffset[0] = get_f32(p + 40);
  m->TexOffset[1] = get_f32(p + 44);
  m->TexScale[0] = get_f32(p + 48);
  m->TexScale[1] = get_f32(p + 52);
  m->TexAngle = get_f32(p + 56);
  for (int32_t k = 0; k < 4; k++) {
    // The four 64-byte name fields start at offset 80; copying 63 bytes and writing the terminator
    // keeps an unterminated name inside the array.
    memcpy(m->tex[k].name, p + 80 + 64 * k, 63);
    m->tex[k].name[63] = 0;
    m->tex[k].texture = nullptr;
  }
  // Every material starts with a non-zero Reflect, so draw_batch applies its reflection tint
  // unless the value is later set to 0.
  m->Reflect = 0x101010;
}

static bool read_exact(FILE* f, void* out, size_t bytes) { return fread(out, 1, bytes, f) == bytes; }

// Batches address the triangle and vertex ranges and the material table; any
// range beyond them makes the file unusable.
static bool batch_fits(const MeshBatch& b, const Mesh& m) {
  // The fields are read as u16, so none is negative and first_triangle + triangle_count cannot
  // overflow; with 100 triangles, first 90 and count 10 fits, count 11 does not.
  if (b.material >= m.material_count) return false;
  // An empty batch needs only a valid material; its ranges are not checked.
  if (b.triangle_count == 0) return true;
  return b.first_triangle + b.triangle_count <= m.triangle_count && b.first_vertex <= b.last_vertex &&
         b.last_vertex < m.vertex_count;
}

// The slot-0 texture of an earlier material with the same name (without
// regard to case): every registered mesh in table order, and in the mesh being
// loaded the materials before index i. found is false when there is none.
static PlatTexture* shared_texture(const Mesh* loading, int32_t i, bool* found) {
  const char* name = loading->materials[i].tex[0].name;
  *found = false;
  // The mesh being loaded is already registered, so the loop meets it and, with n = i, looks only
  // at its earlier materials.
  for (int32_t h = 0; h < MeshCount; h++) {
    const Mesh* m = MeshTable[h];
    if (!m) continue;
    int32_t n = m == loading ? i : m->material_count;
    for (int32_t k = 0; k < n; k++) {
      if (strcasecmp(m->materials[k].tex[0].name, name) == 0) {
        *found = true;
        return m->materials[k].tex[0].texture;
      }
    }
  }
  return nullptr;
}

// Steps after registration; false frees the mesh.
static bool fill_mesh(FILE* f, Mesh* m, const char* path, const char* texture_folder) {
  // resize may throw; the catch turns that into false so load_mesh frees the mesh. load_mesh has
  // bounded the counts by the file size.
  std::vector<uint8_t> vertices, triangles, batches, materials;
  try {
    vertices.resize(size_t(m->vertex_count) * FileVertexSize);
    triangles.resize(size_t(m->triangle_count) * 6);
    batches.resize(size_t(m->batch_count) * FileBatchSize);
    materials.resize(size_t(m->material_count) * FileMaterialSize);
  } catch (...) {
    // f is closed on every path out of this function, so the caller never closes it afterwards.
    fclose(f);
    return false;
  }
  bool ok = read_exact(f, vertices.data(), vertices.size()) && read_exact(f, triangles.data(), triangles.size()) &&
            read_exact(f, batches.data(), batches.size()) && read_exact(f, materials.data(), materials.size());
  fclose(f);
  if (!ok) return false;

  // All validation runs before any texture or buffer is created, so a bad file fails without
  // loading textures.
  for (int32_t i = 0; i < m->batch_count; i++) {
    const uint8_t* p = batches.data() + size_t(i) * FileBatchSize;
    MeshBatch& b = m->batches[i];
    b.material = get_u16(p);
    b.sixth = get_u16(p + 2);
    b.first_triangle = get_u16(p + 4);
    b.triangle_count = get_u16(p + 6);
    b.first_vertex = get_u16(p + 8);
    b.last_vertex = get_u16(p + 10);
    if (!batch_fits(b, *m)) return false;
  }
  // Every index must name a vertex: with 4 vertices, one index of 4 rejects the file.
  for (size_t i = 0; i < size_t(m->triangle_count) * 3; i++)
    if (get_u16(triangles.data() + i * 2) >= uint32_t(m->vertex_count)) return false;
  for (int32_t i = 0; i < m->material_count; i++)
    read_material(materials.data() + size_t(i) * FileMaterialSize, &m->materials[i]);

  // Runs once the file's materials and their defaults are filled in, and before the texture names
  // are used below.
  apply_material_file(path, m->materials, m->material_count);

  // A name already loaded is shared by taking one more reference, matching the one release per
  // material in free_mesh; other names are loaded from texture_folder.
  for (int32_t i = 0; i < m->material_count; i++) {
    bool found = false;
    PlatTexture* t = shared_texture(m, i, &found);
    if (found) {
      plat_texture_add_ref(t);
    } else {
      t = load_texture_or_warn(m->materials[i].tex[0].name, texture_folder, MeshTexturesCompressed, nullptr);
    }
    m->materials[i].tex[0].texture = t;
  }

  // 32 bytes per vertex and 6 bytes (three u16) per triangle.
  m->vertex_buffer = plat_create_vertex_buffer(uint32_t(m->vertex_count) * MeshVertexSize, PLAT_BUFFER_STATIC);
  m->index_buffer = plat_create_index_buffer(uint32_t(m->triangle_count) * 6, PLAT_BUFFER_STATIC);
  if (!m->vertex_buffer || !m->index_buffer) return false;
  uint8_t* vb = static_cast<uint8_t*>(plat_lock_vertex_buffer(m->vertex_buffer, 0, 0, PLAT_LOCK_NORMAL));
  uint8_t* ib = static_cast<uint8_t*>(plat_lock_index_buffer(m->index_buffer, 0, 0, PLAT_LOCK_NORMAL));
  // If a lock fails, both unlocks still run and the false return makes load_mesh free the mesh.
  if (vb && ib) {
    for (int32_t v = 0; v < m->vertex_count; v++) {
      const uint8_t* src = vertices.data() + size_t(v) * FileVertexSize;
      memcpy(vb + size_t(v) * MeshVertexSize, src, MeshVertexSize);
      for (int32_t k = 0; k < 3; k++) {
        float c = get_f32(src + 4 * k);
        // The first vertex sets the box; with no vertices it keeps the zeros from load_mesh's
        // memset.
        if (v == 0 || c < m->box_min[k]) m->box_min[k] = c;
        if (v == 0 || c > m->box_max[k]) m->box_max[k] = c;
      }
    }
    memcpy(ib, triangles.data(), triangles.size());
  }
  plat_unlock_vertex_buffer(m->vertex_buffer);
  plat_unlock_index_buffer(m->index_buffer);
  return vb && ib;
}

int32_t load_mesh(const char* path, const char* texture_folder) {
  if (!path) return -1;
  FILE* f = plat_fopen(path, "rb");
  if (!f) return -1;
  uint8_t header[32];
  if (!read_exact(f, header, sizeof header) || get_u32(header) != MeshMagic) {
    fclose(f);
    return -1;
  }
  // Vertex, triangle, batch and material counts from header words 2 to 5.
  uint64_t counts[4] = {get_u32(header + 8), get_u32(header + 12), get_u32(header + 16), get_u32(header + 20)};
  // The counts must describe no more bytes than the file holds.
  uint64_t need = 32 + counts[0] * FileVertexSize + counts[1] * 6 + counts[2] * FileBatchSize +
                  counts[3] * FileMaterialSize;
  // The byte total is summed in 64 bits, so it cannot overflow even with every count at its u32
  // maximum; a file longer than the total is accepted.
  int64_t size = plat_file_size(path);
  if (size < 0 || need > uint64_t(size)) {
    fclose(f);
    return -1;
  }

  Mesh* m = new (std::nothrow) Mesh;
  if (!m) {
    fclose(f);
    return -1;
  }
  // Buffer pointers, counts and box start null and zero.
  memset(m, 0, sizeof *m);
  m->vertex_count = int32_t(counts[0]);
  m->triangle_count = int32_t(counts[1]);
  m->batch_count = int32_t(counts[2]);
  m->material_count = int32_t(counts[3]);
  // One value-initialised entry beyond the count, so a count of 0 still allocates an array.
  m->batches = new (std::nothrow) MeshBatch[size_t(m->batch_count) + 1]();
  m->materials = new (std::nothrow) MeshMaterial[size_t(m->material_count) + 1]();
  // Registering before fill_mesh lets free_mesh undo a partial load and lets shared_texture see
  // this mesh's earlier materials.
  int32_t handle = m->batches && m->materials ? register_mesh(m) : -1;
  // The mesh is not in the table here, so it is taken apart directly rather than by free_mesh.
  if (handle < 0) {
    fclose(f);
    delete[] m->batches;
    delete[] m->materials;
    delete m;
    return -1;
  }
  if (!fill_mesh(f, m, path, texture_folder)) {
    free_mesh(handle);
    return -1;
  }
  return handle;
}

int32_t load_mesh_or_warn(const char* path, const char* texture_folder) {
  int32_t handle = load_mesh(path, texture_folder);
  // A null path prints an empty name.
  if (handle < 0) debug_printf("Loading Object \"%s\" failed !\n", path ? path : "");
  return handle;
}
