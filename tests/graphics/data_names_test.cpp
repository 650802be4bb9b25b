// Names that data files carry (texture and object type names in the .qad
// file, Tex1Name in material files, texture names inside mesh files) may use
// "..\" only while the path stays inside the working directory. The working
// directory here is <tmp>/work; <tmp>/outside holds files that a name leaving
// it would reach, so a refused name shows as nothing read and nothing written.
#include "graphics/mesh.h"
#include "graphics/scenario.h"
#include "support/scenario_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

std::set<std::string> folder_listing(const std::filesystem::path& p) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(p)) names.insert(e.path().filename().string());
  return names;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(DataNames, NamesThatLeaveTheWorkingDirectoryAreMissingFilesAndOthersLoad) {
  ScenarioWorkdir w("work");
  ASSERT_TRUE(w.device);
  ScenarioFiles s;
  // From "Scenarios\Flat\Textures" four levels up is <tmp>; from
  // "Scenarios\Flat\Objects\Textures" five.
  s.textures = {"missing", "road", "..\\..\\..\\..\\outside\\pic", "..\\Textures\\grass"};
  s.object_type_names = {"tree", "sign", "..\\..\\..\\..\\outside\\obj", "..\\Objects\\bush", "hedge"};
  s.object_kinds = {3, 0, 0, 0, 0};
  s.write(w.dir, "work/");
  const std::string objects = "work/Scenarios/Flat/Objects/";
  // The tree's material file names a texture outside; the bush's mesh file does.
  w.dir.write(objects + "tree.MTL", crlf("# 1\nTex1Name ..\\..\\..\\..\\..\\outside\\mtltex.tga\n"));
  w.dir.write(objects + "bush.mox", square_mesh_bytes("..\\..\\..\\..\\..\\outside\\meshtex.tga"));
  // The hedge climbs only inside: its material file's name and its own both stay in.
  w.dir.write(objects + "hedge.mox", square_mesh_bytes("..\\Textures\\leaf.tga"));
  w.dir.write(objects + "hedge.MTL", crlf("# 1\nTex1Name ..\\..\\Objects\\Textures\\leaf.tga\n"));
  for (const char* f : {"outside/pic.tga", "outside/meshtex.tga", "outside/mtltex.tga"})
    w.dir.write(f, targa_bytes(4, 4, 0x102030));
  w.dir.write("outside/obj.mox", square_mesh_bytes("pic.tga"));
  const std::set<std::string> before = folder_listing(w.dir.path / "outside");

  ASSERT_TRUE(load_scenario("Flat", 0)) << w.log();
  const std::string log = w.log();

  // Nothing outside was read, packed or created.
  EXPECT_EQ(folder_listing(w.dir.path / "outside"), before);
  EXPECT_EQ(log.find("Packing Texture: Scenarios\\Flat\\Textures\\..\\..\\..\\..\\outside"), std::string::npos) << log;
  EXPECT_EQ(log.find("outside\\pic.tga\n"), std::string::npos) << log;

  // Each refused name gets the loader's usual warning.
  for (const char* line : {" Loading \"Scenarios\\Flat\\Textures\\..\\..\\..\\..\\outside\\pic.tga\" failed !\n",
                           "Loading Object \"Scenarios\\Flat\\Objects\\..\\..\\..\\..\\outside\\obj.mox\" failed !\n",
                           " Loading \"..\\..\\..\\..\\..\\outside\\mtltex.tga\" failed !\n",
                           " Loading \"..\\..\\..\\..\\..\\outside\\meshtex.tga\" failed !\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;

  // Texture names: road and the one climbing back into Textures load.
  EXPECT_EQ(World.texture_count, 2);
  EXPECT_TRUE(std::filesystem::exists(w.dir.path / "work/Scenarios/Flat/Textures/grass.ptx"));

  // Object types: the one outside has no mesh; the others load, with their
  // outside textures left empty and the inside ones loaded.
  ASSERT_EQ(World.object_type_count, 5);
  EXPECT_EQ(World.object_types[2].mesh, -1);
  const Mesh* tree = mesh_at(World.object_types[0].mesh);
  const Mesh* bush = mesh_at(World.object_types[3].mesh);
  const Mesh* hedge = mesh_at(World.object_types[4].mesh);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(bush, nullptr);
  ASSERT_NE(hedge, nullptr);
  EXPECT_EQ(tree->materials[0].tex[0].texture, nullptr);
  EXPECT_EQ(bush->materials[0].tex[0].texture, nullptr);
  EXPECT_NE(hedge->materials[0].tex[0].texture, nullptr);
  EXPECT_STREQ(hedge->materials[0].tex[0].name, "..\\..\\Objects\\Textures\\leaf.tga");
}

// SchildTypen.ini is read from the working directory itself, also when its
// name holds a backslash; the folder "a/b" that the backslash would name holds
// other sign settings.
TEST(DataNames, SignSettingsComeFromAWorkingDirectoryWithABackslashInItsName) {
  ScenarioWorkdir w("a\\b");
  ASSERT_TRUE(w.device);
  ScenarioFiles s;
  s.write(w.dir, "a\\b/");
  w.dir.write("a\\b/SchildTypen.ini", "[SchildSpur]\r\ntree=4\r\n[Sichtbar]\r\nsign=-1\r\n");
  w.dir.write("a/b/SchildTypen.ini", "[SchildSpur]\r\ntree=2\r\n[Sichtbar]\r\nsign=0\r\n");
  ASSERT_TRUE(load_scenario("Flat", 0)) << w.log();
  ASSERT_EQ(World.object_type_count, 2);
  EXPECT_EQ(World.object_types[0].SchildSpur, 4);
  EXPECT_EQ(World.object_types[1].Sichtbar, -1);
}

}  // namespace
