// Robustness of the mesh, material, Targa and packed texture loaders: seeded
// random mutations of valid files load or fail cleanly, without a crash or a
// sanitizer report, and leave nothing registered when they fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "support/mesh_fixture.h"
#include "support/mutate.h"

namespace {

// Everything a loaded mesh hands to the renderer lies inside its buffers.
void expect_consistent(const Mesh* m) {
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->vertex_buffer, nullptr);
  ASSERT_NE(m->index_buffer, nullptr);
  for (int32_t i = 0; i < m->batch_count; i++) {
    const MeshBatch& b = m->batches[i];
    EXPECT_LT(b.material, m->material_count);
    // A batch with no triangles draws nothing, so its first_triangle and last_vertex go unchecked.
    if (b.triangle_count == 0) continue;
    EXPECT_LE(b.first_triangle + b.triangle_count, m->triangle_count);
    EXPECT_LT(b.last_vertex, m->vertex_count);
  }
  // Every one of the triangle_count * 3 sixteen-bit indices must name an existing vertex, or the
  // renderer would read past the vertex buffer.
  const uint16_t* idx = static_cast<const uint16_t*>(plat_lock_index_buffer(m->index_buffer, 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(idx, nullptr);
  for (int32_t i = 0; i < m->triangle_count * 3; i++) EXPECT_LT(idx[i], m->vertex_count);
  plat_unlock_index_buffer(m->index_buffer);
  // Bounds each material's first texture name below 64 characters, so a damaged name from the file
  // still ends inside its storage.
  for (int32_t i = 0; i < m->material_count; i++) EXPECT_LT(strlen(m->materials[i].tex[0].name), 64u);
}

std::string crlf_text(const char* text) {
  std::string out;
  // Turns every LF into CR LF, giving the material text the line ends of a real data file.
  for (const char* p = text; *p; p++) out += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
  return out;
}

// Two materials: the first names its texture in quotes, the second without.
const char* const ValidMaterialFile =
    "; materials\n#,1\nDiffuse x808080\nTex1Name \"wood.tga\"\nTexOffset 0.5,0.25\n"
    "# x2\nMatClass 1,2,3,4\nTransparency 0.5\nTex1Name metal.tga\nTexFlags 17,0,0,0\n";

}  // namespace

TEST(GraphicsFileFuzz, MutatedMeshAndMaterialFilesNeverCrash) {
  ASSERT_TRUE(use_memory_device());
  TempDir dir;
  // Both textures the material file names exist: 4 x 4 pixels take 48 bytes at 24 bits and 64 at
  // 32 bits.
  dir.write("wood.tga", targa_file(4, 4, 24, std::string(48, '\x50')));
  dir.write("metal.tga", targa_file(4, 4, 32, std::string(64, '\x70')));
  FixtureMaterial a, b;
  a.id = 1;
  b.id = 2;
  FixtureMesh fm = FixtureMesh::quad({a, b});
  fm.batches.push_back({1, 0, 1, 1, 0, 3});
  const std::string valid_mesh = fm.bytes();
  const std::string valid_mtl = crlf_text(ValidMaterialFile);
  const std::string path = dir.file("m.mox");

  Mutator m(fuzz_seed(7243));
  int loaded = 0;
  for (int round = 0, rounds = fuzz_rounds(600); round < rounds; round++) {
    // Exactly one of the two files is mutated each round, so a failing round points at the mesh or
    // the material reader.
    bool mutate_mesh = m.below(2) == 0;
    dir.write("m.mox", mutate_mesh ? m.mutate(valid_mesh) : valid_mesh);
    dir.write("m.MTL", mutate_mesh ? valid_mtl : m.mutate(valid_mtl));
    int32_t h = load_mesh(path.c_str(), dir.path.string().c_str());
    if (h >= 0) {
      loaded++;
      expect_consistent(mesh_at(h));
      free_mesh(h);
    }
    // Checked on success and failure alike: freeing, or a failed load, must leave no mesh
    // registered.
    ASSERT_EQ(MeshCount, 0) << "round " << round;
  }
  EXPECT_GT(loaded, 0);
}

TEST(GraphicsFileFuzz, MutatedTargaAndPackedFilesNeverCrash) {
  ASSERT_TRUE(use_memory_device());
  TempDir dir;
  std::string pixels;
  // 16 x 8 pixels of four bytes each, 512 bytes for the 32-bit Targa.
  for (int i = 0; i < 16 * 8; i++) pixels += std::string{char(i), char(i * 3), char(i * 7), char(255 - i)};
  const std::string valid_tga = targa_file(16, 8, 32, pixels);
  dir.write("t.tga", valid_tga);
  // Loading with true writes t.ptx beside the Targa; its bytes become the valid packed file
  // mutated below.
  PlatTexture* t = load_texture("t.tga", dir.path.string().c_str(), true, nullptr);
  ASSERT_NE(t, nullptr);
  plat_texture_release(t);
  const std::string valid_ptx = read_file_bytes(dir.file("t.ptx"));
  std::filesystem::remove(dir.file("t.ptx"));

  Mutator m(fuzz_seed(99881));
  int loaded = 0;
  for (int round = 0, rounds = fuzz_rounds(400); round < rounds; round++) {
    dir.write("t.tga", m.mutate(valid_tga));
    uint32_t average = 0;
    PlatTexture* packed = load_texture("t.tga", dir.path.string().c_str(), m.below(2) == 0, &average);
    if (packed) loaded++;
    plat_texture_release(packed);
    // Removing t.ptx each round makes the next load read the freshly mutated Targa again.
    std::filesystem::remove(dir.file("t.ptx"));

    dir.write("p.ptx", m.mutate(valid_ptx));
    PlatTexture* read = load_packed_texture(dir.file("p.ptx").c_str(), &average);
    if (read) {
      loaded++;
      EXPECT_GE(plat_texture_level_count(read), 1);
    }
    plat_texture_release(read);
  }
  // At least one load must succeed, or the mutations never got past the header checks.
  EXPECT_GT(loaded, 0);
}
