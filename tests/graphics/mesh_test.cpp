// Mesh files and the mesh table on the memory device: the file's fields, the
// material file, texture sharing, handles and MeshCount, refused files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/mesh.h"
#include "support/mesh_fixture.h"

namespace {

// Every test gets its own temporary folder and the memory device. The mesh table is global, so
// SetUp refuses to start while any mesh is still registered. TearDown frees every slot so that the
// next test starts again from MeshCount 0.
struct MeshTest : testing::Test {
  TempDir dir;
  void SetUp() override {
    ASSERT_TRUE(use_memory_device());
    ASSERT_EQ(MeshCount, 0) << "an earlier test left meshes loaded";
  }
  void TearDown() override {
    // Frees all MeshTableSize slots, not only those the test used, because a failed assertion can
    // return before the test frees its own handles.
    for (int32_t h = 0; h < MeshTableSize; h++) free_mesh(h);
  }
  std::string folder() const { return dir.path.string(); }
  std::string write_mesh(const std::string& name, const FixtureMesh& m) { return dir.write(name, m.bytes()); }
  // A material file: "\n" becomes CR LF.
  void write_mtl(const std::string& name, const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    dir.write(name, out);
  }
  void write_texture(const std::string& name) {
    // 4 x 4 pixels at 24 bits need 4 * 4 * 3 = 48 bytes of pixel data, all of one value.
    dir.write(name, targa_file(4, 4, 24, std::string(48, '\x40')));
  }
};

// Builds a material with the given id and the given name in texture slot 0, which is empty by
// default. Slot 2 always gets a fixed name so that a test can check that a slot name survives
// loading.
FixtureMaterial material(uint32_t id, const std::string& tex = "") {
  FixtureMaterial m;
  m.id = id;
  m.names[0] = tex;
  m.names[2] = "third.tga";
  return m;
}

}  // namespace

TEST_F(MeshTest, FileFieldsBoxAndBuffers) {
  FixtureMesh fm = FixtureMesh::quad({material(7)});
  // The first mesh loaded into an empty table gets handle 0. There is no quad.MTL in the folder,
  // so nothing overrides the material values checked below.
  int32_t h = load_mesh(write_mesh("quad.mox", fm).c_str(), folder().c_str());
  ASSERT_EQ(h, 0);
  Mesh* m = mesh_at(h);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertex_count, 4);
  EXPECT_EQ(m->triangle_count, 2);
  EXPECT_EQ(m->batch_count, 1);
  EXPECT_EQ(m->material_count, 1);
  // The expected box agrees with the corner vertex checked below at (1, 0.5, 2).
  EXPECT_FLOAT_EQ(m->box_min[0], -1);
  EXPECT_FLOAT_EQ(m->box_min[1], 0);
  EXPECT_FLOAT_EQ(m->box_min[2], -2);
  EXPECT_FLOAT_EQ(m->box_max[0], 1);
  EXPECT_FLOAT_EQ(m->box_max[1], 0.5f);
  EXPECT_FLOAT_EQ(m->box_max[2], 2);

  // One batch covers both triangles and vertices 0 to 3 inclusive. Its material is index 0 into
  // the mesh's own material list, and sixth carries 7, the id given to that material.
  const MeshBatch& b = m->batches[0];
  EXPECT_EQ(b.first_triangle, 0);
  EXPECT_EQ(b.triangle_count, 2);
  EXPECT_EQ(b.first_vertex, 0);
  EXPECT_EQ(b.last_vertex, 3);
  EXPECT_EQ(b.material, 0);
  EXPECT_EQ(b.sixth, 7);

  const MeshMaterial& mat = m->materials[0];
  EXPECT_EQ(mat.id, 7);
  EXPECT_EQ(mat.Diffuse, 0x808080u);
  EXPECT_EQ(mat.Specular, 0x202020u);
  EXPECT_EQ(mat.Ambient, 0x404040u);
  EXPECT_EQ(mat.Specular2, 0x101010u);
  EXPECT_EQ(mat.Reflect, 0x101010u);
  EXPECT_EQ(mat.XDiffuse, 0u);
  EXPECT_EQ(mat.XSpecular, 0u);
  EXPECT_EQ(mat.MatClass[1], 0);
  EXPECT_EQ(mat.TexFlags[0], 0);
  EXPECT_FLOAT_EQ(mat.Transparency, 0.25f);
  EXPECT_FLOAT_EQ(mat.TexOffset[1], 0.25f);
  EXPECT_FLOAT_EQ(mat.TexScale[0], 2.0f);
  EXPECT_FLOAT_EQ(mat.TexAngle, 0.125f);
  // Slot 2 keeps its name even though third.tga is never written. No slot gets a texture: slot 0's
  // name is empty and no texture file exists in the folder.
  EXPECT_STREQ(mat.tex[2].name, "third.tga");
  for (const MeshTextureSlot& s : mat.tex) EXPECT_EQ(s.texture, nullptr);

  // The vertex buffer holds the first 32 bytes of each file vertex.
  const uint8_t* vb = static_cast<const uint8_t*>(plat_lock_vertex_buffer(m->vertex_buffer, 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(vb, nullptr);
  // 4 vertices of 32 bytes give 128 bytes, and the offset 2 * 32 below picks the third vertex.
  EXPECT_EQ(plat_vertex_buffer_size(m->vertex_buffer), 4u * 32u);
  float f[8];
  memcpy(f, vb + 2 * 32, sizeof f);
  // The first three floats equal box_max, (1, 0.5, 2).
  EXPECT_FLOAT_EQ(f[0], 1);
  EXPECT_FLOAT_EQ(f[1], 0.5f);
  EXPECT_FLOAT_EQ(f[2], 2);
  EXPECT_FLOAT_EQ(f[4], 1);
  EXPECT_FLOAT_EQ(f[6], 1);
  EXPECT_FLOAT_EQ(f[7], 1);
  plat_unlock_vertex_buffer(m->vertex_buffer);
  const uint16_t* ib = static_cast<const uint16_t*>(plat_lock_index_buffer(m->index_buffer, 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(ib, nullptr);
  // The 16-bit index buffer holds the six indices of the two triangles exactly as the fixture
  // wrote them.
  EXPECT_EQ(std::vector<uint16_t>(ib, ib + 6), fm.indices);
  plat_unlock_index_buffer(m->index_buffer);
}

// Each case rewrites sel.MTL with a selection line followed by a Diffuse line. A glued "#12" or a
// bare "#" selects id 0. A comma separates the token like a space does, and both x1F and 0x1F read
// as hex 31.
TEST_F(MeshTest, SelectionLineTakesTheSecondTokenAsTheId) {
  struct Case {
    const char* line;
    int32_t selected;  // material id that gets the colour, -1: none
  };
  const Case cases[] = {{"#12", 0},    {"# 12", 12},   {"#,12", 12}, {"# x1F", 31},
                        {"# 0x1F", 31}, {"# 99", -1}, {"#", 0}};
  for (const Case& c : cases) {
    // The ids are 0, 12, 31 and 12 again. Index 3 repeats id 12, so the case shows that only the
    // first match takes the colour. Id 99 matches nothing and leaves every Diffuse at 0x808080.
    write_mesh("sel.mox", FixtureMesh::quad({material(0), material(12), material(31), material(12)}));
    write_mtl("sel.MTL", std::string(c.line) + "\nDiffuse x123456\n");
    int32_t h = load_mesh(dir.file("sel.mox").c_str(), folder().c_str());
    ASSERT_GE(h, 0) << c.line;
    const Mesh* m = mesh_at(h);
    for (int32_t i = 0; i < 4; i++) {
      bool chosen = m->materials[i].id == c.selected && (i != 3);  // the first material with the id
      EXPECT_EQ(m->materials[i].Diffuse, chosen ? 0x123456u : 0x808080u) << c.line << " material " << i;
    }
    free_mesh(h);
  }
}

TEST_F(MeshTest, MaterialFileKeys) {
  // k.MTL shares the base name of k.mox. material(1) becomes materials[0] and material(2) becomes
  // materials[1].
  write_mesh("k.mox", FixtureMesh::quad({material(1), material(2)}));
  std::string long_name(80, 'n');
  write_mtl("k.MTL",
            "Diffuse 1\n"                       // before any selection: ignored
            "; comment\n"
            "#,2\n"
            "matclass 1,x1FF,3,4\n"
            "AMBIENT x10\n"
            "Specular 5\n"
            "Reflect 0\n"
            "Specular2 6\n"
            "XDiffuse 7\n"
            "XSpecular x8\n"
            "Transparency 0.5\n"
            "Tex1Name \"My Tex.tga\"\n"
            "TexFlags 1,2,3,x104\n"
            "TexOffset 1.5,-2\n"
            "TexScale 4 8\n"
            "TexAngle -0.25\n"
            "Shininess 9\n"
            "# 1\n"
            "Tex1Name " + long_name + "\n");
  // Traced: "Diffuse 1" comes before any selection, so materials[0] keeps 0x808080. "#,2" selects
  // materials[1]. x1FF in MatClass reads back as 0xFF and x104 in TexFlags as 4, so only the low
  // byte is kept. "# 1" then selects materials[0], whose 80-character name is cut to 63.
  int32_t h = load_mesh(dir.file("k.mox").c_str(), folder().c_str());
  ASSERT_GE(h, 0);
  const MeshMaterial& a = mesh_at(h)->materials[0];
  const MeshMaterial& b = mesh_at(h)->materials[1];
  EXPECT_EQ(a.Diffuse, 0x808080u);
  EXPECT_EQ(a.tex[0].name, std::string(63, 'n'));
  EXPECT_EQ(b.MatClass[0], 1);
  EXPECT_EQ(b.MatClass[1], 0xFF);
  EXPECT_EQ(b.MatClass[3], 4);
  EXPECT_EQ(b.Ambient, 0x10u);
  EXPECT_EQ(b.Specular, 5u);
  // An explicit 0 is kept; it is not replaced by the 0x101010 seen when no file sets Reflect.
  EXPECT_EQ(b.Reflect, 0u);
  EXPECT_EQ(b.Specular2, 6u);
  EXPECT_EQ(b.XDiffuse, 7u);
  EXPECT_EQ(b.XSpecular, 8u);
  EXPECT_FLOAT_EQ(b.Transparency, 0.5f);
  // The quotes are dropped and the space inside them is kept.
  EXPECT_STREQ(b.tex[0].name, "My Tex.tga");
  EXPECT_EQ(b.TexFlags[3], 4);
  EXPECT_FLOAT_EQ(b.TexOffset[0], 1.5f);
  EXPECT_FLOAT_EQ(b.TexOffset[1], -2.0f);
  // A space separates the values as well as a comma does.
  EXPECT_FLOAT_EQ(b.TexScale[1], 8.0f);
  EXPECT_FLOAT_EQ(b.TexAngle, -0.25f);
}

// Loads the same mesh twice. The first load has no r.MTL and gives 0x101010; the second comes
// after r.MTL is written, and that file's value replaces it.
TEST_F(MeshTest, ReflectKeepsTheMaterialFileValueElseTheDefault) {
  write_mesh("r.mox", FixtureMesh::quad({material(3)}));
  int32_t h = load_mesh(dir.file("r.mox").c_str(), folder().c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(mesh_at(h)->materials[0].Reflect, 0x101010u);
  free_mesh(h);
  write_mtl("r.MTL", "# 3\nReflect x202020\n");
  h = load_mesh(dir.file("r.mox").c_str(), folder().c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(mesh_at(h)->materials[0].Reflect, 0x202020u);
}

// Names that differ only in case resolve to one texture. Three slots across two meshes share one
// pointer and hold three references. Freeing mesh a drops its two references and leaves b's one.
TEST_F(MeshTest, TexturesAreSharedByNameWithoutRegardToCase) {
  write_texture("Wood.tga");
  write_mesh("a.mox", FixtureMesh::quad({material(1, "Wood.tga"), material(2, "wood.TGA")}));
  write_mesh("b.mox", FixtureMesh::quad({material(1, "WOOD.TGA")}));
  int32_t a = load_mesh(dir.file("a.mox").c_str(), folder().c_str());
  int32_t b = load_mesh(dir.file("b.mox").c_str(), folder().c_str());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  PlatTexture* t = mesh_at(a)->materials[0].tex[0].texture;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(mesh_at(a)->materials[1].tex[0].texture, t);
  EXPECT_EQ(mesh_at(b)->materials[0].tex[0].texture, t);
  EXPECT_EQ(plat_texture_ref_count(t), 3);
  free_mesh(a);
  EXPECT_EQ(plat_texture_ref_count(t), 1);
  EXPECT_EQ(mesh_at(b)->materials[0].tex[0].texture, t);
}

// Handles fill from 0 upward, and a freed handle is reused by the next load. MeshCount is one past
// the highest live handle, so it drops only when the top entry goes. Freeing c leaves 2, and
// freeing d, the last one, drops the count straight to 0 past the empty slot 0.
TEST_F(MeshTest, FreedHandlesAreReusedAndTrailingEntriesLowerMeshCount) {
  write_mesh("m.mox", FixtureMesh::quad({material(1)}));
  std::string path = dir.file("m.mox");
  int32_t a = load_mesh(path.c_str(), folder().c_str());
  int32_t b = load_mesh(path.c_str(), folder().c_str());
  int32_t c = load_mesh(path.c_str(), folder().c_str());
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(MeshCount, 3);
  free_mesh(b);
  EXPECT_EQ(MeshCount, 3);
  int32_t d = load_mesh(path.c_str(), folder().c_str());
  EXPECT_EQ(d, b);
  free_mesh(c);
  EXPECT_EQ(MeshCount, 2);
  free_mesh(a);
  EXPECT_EQ(MeshCount, 2);
  free_mesh(d);
  EXPECT_EQ(MeshCount, 0);
  // Handles out of range, or slots already empty, are ignored and change nothing.
  free_mesh(-1);
  free_mesh(MeshTableSize);
  free_mesh(5);
  EXPECT_EQ(MeshCount, 0);
}

// A quad mesh without materials, loaded with a null folder. Once all MeshTableSize slots are used,
// the next load returns -1 and the count stays at the table size.
TEST_F(MeshTest, FullTableRefusesTheNextMesh) {
  std::string path = write_mesh("n.mox", FixtureMesh::quad({}));
  for (int32_t i = 0; i < MeshTableSize; i++) ASSERT_EQ(load_mesh(path.c_str(), nullptr), i);
  EXPECT_EQ(load_mesh(path.c_str(), nullptr), -1);
  EXPECT_EQ(MeshCount, MeshTableSize);
}

TEST_F(MeshTest, RefusedFilesRegisterNothing) {
  FixtureMesh good = FixtureMesh::quad({material(1)});
  std::string bytes = good.bytes();
  FixtureMesh bad_index = good;
  bad_index.indices[4] = 4;
  FixtureMesh bad_batch = good;
  bad_batch.batches[0].last_vertex = 4;
  FixtureMesh bad_material = good;
  bad_material.batches[0].material = 1;
  FixtureMesh no_vertices = FixtureMesh::quad({});
  no_vertices.vertices.clear();
  no_vertices.indices.clear();
  std::string huge_count = bytes;
  // Byte 10, inside the 20-byte header, becomes 0x7f, so a count read there lies far beyond what
  // the file holds.
  huge_count[10] = char(0x7f);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"wrong magic", "!XOX" + bytes.substr(4)},  {"header only", bytes.substr(0, 20)},
      {"short materials", bytes.substr(0, bytes.size() - 1)}, {"absurd count", huge_count},
      {"index beyond vertices", bad_index.bytes()},          {"batch beyond vertices", bad_batch.bytes()},
      {"batch material", bad_material.bytes()},              {"no vertices", no_vertices.bytes()},
  };
  // Captures debug output so that the warning of load_mesh_or_warn can be compared whole.
  DebugCapture debug;
  for (const Case& c : cases) {
    std::string path = dir.write("bad.mox", c.bytes);
    EXPECT_EQ(load_mesh(path.c_str(), folder().c_str()), -1) << c.what;
    EXPECT_EQ(MeshCount, 0) << c.what;
  }
  // Cleared so that only the text of the next call is compared, not anything the refused loads
  // above printed.
  debug.clear();
  // The warning quotes the path exactly as given, backslashes included, and the call still returns
  // load_mesh's -1.
  EXPECT_EQ(load_mesh_or_warn("Autos\\none\\none.mox", folder().c_str()), -1);
  EXPECT_EQ(debug.text(), "Loading Object \"Autos\\none\\none.mox\" failed !\n");
}
