/*
 * Checks load_scenario and release_scenario against the small Flat scenario that ScenarioFiles
 * writes into a fresh ScenarioWorkdir. Results are read back from the global Ground, World, Camera
 * and track tables. Each test builds its own workdir and files, often changing one fixture field
 * before the write, then loads by scenario name and track index. A failed load keeps whatever it
 * read until release_scenario. After the release, expect_empty_world checks that every table,
 * buffer, vertex group, the track, the shadow map and the mesh count are empty again.
 */
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "graphics/shadow_map.h"
#include "track/track.h"
#include "graphics/mesh.h"
#include "support/scenario_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every table of the world is empty.
void expect_empty_world() {
  EXPECT_EQ(Ground.grid_cells, nullptr);
  EXPECT_EQ(Ground.grid_cell_count, 0);
  EXPECT_EQ(Ground.quads, nullptr);
  EXPECT_EQ(Ground.quad_count, 0);
  EXPECT_EQ(Ground.world_indices, nullptr);
  EXPECT_EQ(Ground.world_index_count, 0);
  EXPECT_EQ(World.ground_index_buffer, nullptr);
  EXPECT_EQ(Ground.tri_normals, nullptr);
  EXPECT_EQ(World.texture_count, 0);
  EXPECT_EQ(Ground.surface_type_count, 0);
  EXPECT_EQ(World.object_types, nullptr);
  EXPECT_EQ(World.object_type_count, 0);
  EXPECT_EQ(World.placed_objects, nullptr);
  EXPECT_EQ(World.placed_object_count, 0);
  EXPECT_EQ(World.billboard_ranges, nullptr);
  EXPECT_EQ(World.billboard_vertex_buffer, nullptr);
  EXPECT_EQ(World.billboard_index_buffer, nullptr);
  // Every ground vertex buffer and every vertex group must be cleared, not only the ones the
  // fixture fills.
  for (PlatVertexBuffer* b : World.ground_vertex_buffers) EXPECT_EQ(b, nullptr);
  for (const VertexGroup& g : Ground.vertex_groups) {
    EXPECT_EQ(g.count, 0);
    EXPECT_EQ(g.copy, nullptr);
  }
  EXPECT_EQ(TrackPoints, nullptr);
  EXPECT_EQ(TrackPointCount, 0);
  EXPECT_EQ(World.cloud_texture, nullptr);
  EXPECT_EQ(LoadedShadowMap, nullptr);
  // Meshes loaded for object types live in the global mesh table, so the release has to free them
  // as well.
  EXPECT_EQ(MeshCount, 0);
}

// Flat is a 2 x 1 grid with two quads, vertex groups 0 and 1, two object types (tree and sign) and
// three placed objects on a ten-point open track.
TEST(Scenario, FlatWorldLoadsEveryTable) {
  ScenarioWorkdir w;
  ASSERT_TRUE(w.device);
  ScenarioFiles s;
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("Flat", 0));

  EXPECT_FALSE(World.desert_flag);
  EXPECT_EQ(World.sky_colour, 0x405080u);
  EXPECT_STREQ(World.scenario_name, "Flat");
  for (int k = 0; k < 3; k++) EXPECT_EQ(Camera.CameraPos[k], s.start_pos[k]);
  for (int k = 0; k < 9; k++) EXPECT_EQ(Camera.CameraOrient[k], s.start_orient[k]);
  EXPECT_EQ(SunDir[1], 1.0f);

  EXPECT_EQ(Ground.grid_cols, 2);
  EXPECT_EQ(Ground.grid_rows, 1);
  ASSERT_EQ(Ground.grid_cell_count, 2);
  // Cell 1 starts at quad 1 and at placed object 2, so cell 0 owns quad 0 and objects 0 and 1.
  EXPECT_EQ(Ground.grid_cells[1].first_quad, 1);
  EXPECT_EQ(Ground.grid_cells[1].first_object, 2);
  EXPECT_EQ(Ground.grid_cells[1].centre[0], 0.0f);
  ASSERT_EQ(Ground.quad_count, 2);
  // Quads take the vertex group of their cell, whatever the file said.
  EXPECT_EQ(Ground.quads[0].vertex_slot, 0);
  EXPECT_EQ(Ground.quads[1].vertex_slot, 1);
  EXPECT_EQ(quad_shader_type(Ground.quads[1]), 2);
  EXPECT_EQ(Ground.quads[1].layer_constants[2][7], 123.0f);
  EXPECT_EQ(Ground.quads[1].constant_id[2], 12);

  // The first texture has no image: it maps to slot 0 and the next one takes
  // slot 0 too; numbers outside the list map to slot 0.
  EXPECT_EQ(World.texture_count, 2);
  EXPECT_EQ(Ground.quads[0].texture[0], 0);
  EXPECT_EQ(Ground.quads[0].texture[1], 0);
  EXPECT_EQ(Ground.quads[0].texture[2], 1);
  EXPECT_EQ(Ground.quads[1].texture[0], 1);
  EXPECT_EQ(Ground.quads[1].texture[1], 0);
  EXPECT_EQ(Ground.quads[1].texture[2], 0);
  EXPECT_EQ(Ground.texture_average_colour[0], 0x808080u);
  EXPECT_EQ(Ground.texture_average_colour[1], 0x20a040u);

  // Vertex copies hold positions and blend weights only.
  ASSERT_EQ(Ground.vertex_groups[1].count, 4);
  ASSERT_NE(World.ground_vertex_buffers[1], nullptr);
  // Copy entry 2 of group 1 keeps position and blend but has normal and colour2 zeroed. The device
  // buffer checked below still holds 0x80ff80 and 0xdeadbeef for the same vertex.
  const MyVtxStructE& v = Ground.vertex_groups[1].copy[2];
  EXPECT_EQ(v.pos[0], -512.0f + 1024.0f);
  EXPECT_EQ(v.pos[2], 512.0f);
  EXPECT_EQ(v.blend, 0x11223346u);
  EXPECT_EQ(v.normal, 0u);
  EXPECT_EQ(v.colour2, 0u);
  // Group 2 has no vertices in the fixture, so it gets neither a copy nor a device buffer.
  EXPECT_EQ(Ground.vertex_groups[2].count, 0);
  EXPECT_EQ(World.ground_vertex_buffers[2], nullptr);
  // The device buffer holds the whole records.
  const MyVtxStructE* dev = static_cast<const MyVtxStructE*>(
      plat_lock_vertex_buffer(World.ground_vertex_buffers[1], 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev[2].colour2, 0xdeadbeefu);
  EXPECT_EQ(dev[2].normal, 0x80ff80u);
  plat_unlock_vertex_buffer(World.ground_vertex_buffers[1]);

  // 12 indices make 4 triangles, which matches the 4 triangle normals and the " Num Polys: 4"
  // progress line.
  EXPECT_EQ(Ground.world_index_count, 12);
  EXPECT_EQ(Ground.world_indices[5], 3);
  EXPECT_NE(World.ground_index_buffer, nullptr);
  EXPECT_EQ(Ground.tri_normal_count, 4);
  EXPECT_EQ(Ground.tri_normals[3][1], 1.0f);

  // No surface types in the file: the one default surface.
  ASSERT_EQ(Ground.surface_type_count, 1);
  EXPECT_STREQ(Ground.surface_types[0].name, "Default");
  EXPECT_EQ(Ground.surface_types[0].grip_front, 100);
  EXPECT_EQ(Ground.surface_types[0].grip_rear, 100);
  EXPECT_EQ(Ground.surface_types[0].marks, 1);
  EXPECT_EQ(Ground.surface_types[0].dust, 0);
  EXPECT_EQ(Ground.surface_types[0].no_contact, 0);
  for (int16_t t : Ground.texture_surface) EXPECT_EQ(t, 0);

  ASSERT_EQ(World.object_type_count, 2);
  EXPECT_STREQ(World.object_types[0].name, "tree");
  // The tree mesh loaded. The sign's mesh handle is negative because loading sign.mox fails, as
  // the progress log shows, yet the type itself is kept.
  EXPECT_GE(World.object_types[0].mesh, 0);
  EXPECT_EQ(World.object_types[0].kind, 3);
  EXPECT_LT(World.object_types[1].mesh, 0);
  // Without SchildTypen.ini the sign keeps SchildSpur 0 and Sichtbar 1.
  EXPECT_EQ(World.object_types[1].SchildSpur, 0);
  EXPECT_EQ(World.object_types[1].Sichtbar, 1);

  // Placed objects on the track (points every 100 units up to 900).
  ASSERT_EQ(World.placed_object_count, 3);
  EXPECT_STREQ(World.placed_objects[0].name, "tree1");
  EXPECT_EQ(World.placed_objects[0].scale, 2.0f);
  EXPECT_EQ(World.placed_objects[0].track_index, 0);
  EXPECT_FLOAT_EQ(World.placed_objects[0].track_frac, 0.5f);
  EXPECT_EQ(World.placed_objects[1].track_index, 2);
  EXPECT_FLOAT_EQ(World.placed_objects[1].track_frac, 0.5f);
  // The third object lands on index 9, the last of the ten points, with fraction 0.
  EXPECT_EQ(World.placed_objects[2].track_index, 9);
  EXPECT_EQ(World.placed_objects[2].track_frac, 0.0f);

  // Billboards: both trees, the sign is no billboard.
  EXPECT_EQ(World.billboard_ranges[0].first_tri, 0);
  EXPECT_EQ(World.billboard_ranges[0].tri_count, 2);
  EXPECT_EQ(World.billboard_ranges[0].vertex_count, 4);
  EXPECT_NE(World.billboard_ranges[0].texture, nullptr);
  // The sign, object 1, gets an empty range marked by first_tri -1. The second tree's range starts
  // after the first tree's 2 triangles and 4 vertices.
  EXPECT_EQ(World.billboard_ranges[1].first_tri, -1);
  EXPECT_EQ(World.billboard_ranges[1].tri_count, 0);
  EXPECT_EQ(World.billboard_ranges[2].first_tri, 2);
  EXPECT_EQ(World.billboard_ranges[2].first_vertex, 4);
  const BillboardVertex* bv = static_cast<const BillboardVertex*>(
      plat_lock_vertex_buffer(World.billboard_vertex_buffer, 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(bv, nullptr);
  EXPECT_EQ(bv[2].corner[0], 2.0f);  // mesh (1, 2, 0) x scale 2
  EXPECT_EQ(bv[2].corner[1], 4.0f);
  EXPECT_EQ(bv[2].object_pos[0], -1000.0f);
  EXPECT_FLOAT_EQ(bv[2].normal[2], 1.0f - 0.33f);
  EXPECT_EQ(bv[2].uv[0], 1.0f);
  EXPECT_EQ(bv[0].colour, 0xFF202020u);  // shaded
  EXPECT_EQ(bv[6].corner[0], 1.0f);
  EXPECT_EQ(bv[6].object_pos[2], 400.0f);
  EXPECT_EQ(bv[6].colour, 0x00404040u);
  plat_unlock_vertex_buffer(World.billboard_vertex_buffer);
  const uint16_t* bi = static_cast<const uint16_t*>(
      plat_lock_index_buffer(World.billboard_index_buffer, 0, 0, PLAT_LOCK_READ_ONLY));
  ASSERT_NE(bi, nullptr);
  // The second tree repeats the first tree's pattern shifted by its first_vertex of 4, so both
  // address the one merged vertex buffer.
  const uint16_t merged[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (int k = 0; k < 12; k++) EXPECT_EQ(bi[k], merged[k]);
  plat_unlock_index_buffer(World.billboard_index_buffer);

  // Ten points 100 apart starting at 0 give TrackLength 900 on an open track.
  EXPECT_EQ(TrackPointCount, 10);
  EXPECT_FALSE(TrackClosed);
  EXPECT_EQ(TrackLength, 900.0f);

  release_scenario();
  expect_empty_world();
}

TEST(Scenario, ProgressLinesInOrder) {
  ScenarioWorkdir w;
  ScenarioFiles s;
  s.write(w.dir);
  w.clear_log();
  ASSERT_TRUE(load_scenario("Flat", 0));
  std::string log = w.log();
  const char* lines[] = {
      "Loading Scenario \"Scenarios\\Flat\\Flat.lvl\"\n", "--- Memory: ", "Loading clouds & Shadowmap...\n",
      " Loading \"Scenarios\\Flat\\Extra\\clouds1.tga\" failed !\n", "--- Memory: ", " Trackdata...\n",
      "--- Memory: ", " Vertices...\n", " Num vertices: 8\n", " sizeof(MyVtxStructE): 32\n", "--- Memory: ",
      " Indices...\n", " Num Polys: 4\n", "--- Memory: ", " Quads & more...\n", " Objects...\n",
      "Loading Object \"Scenarios\\Flat\\Objects\\sign.mox\" failed !\n", "--- Memory: ", " Textures...\n",
      " Loading \"Scenarios\\Flat\\Textures\\missing.tga\" failed !\n", "--- Memory: ", " Melt Billboards...\n",
      "--- Memory: ", " Kurvrads...\n", "--- Memory: ", "--- ScenarioMemory: ",
  };
  // Each fragment is searched for from just past the previous match. Other text may appear between
  // them, but the order must hold, including the three expected failures for clouds1.tga, sign.mox
  // and missing.tga.
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\nlog:\n" << log;
    at = found + std::strlen(line);
  }
}

TEST(Scenario, SignSettingsFromSchildTypen) {
  ScenarioWorkdir w;
  ScenarioFiles s;
  s.write(w.dir);
  // The ini sits in the workdir root with CR LF lines. The key SIGN sets the sign's Sichtbar to
  // -1, so keys match object type names in any case. tree=0 clears the tree's default Sichtbar of
  // 1.
  w.dir.write("SchildTypen.ini", "[SchildSpur]\r\nsign=3\r\n[Sichtbar]\r\nSIGN=-1\r\ntree=0\r\n");
  ASSERT_TRUE(load_scenario("Flat", 0));
  EXPECT_EQ(World.object_types[1].SchildSpur, 3);
  EXPECT_EQ(World.object_types[1].Sichtbar, -1);
  EXPECT_EQ(World.object_types[0].SchildSpur, 0);
  EXPECT_EQ(World.object_types[0].Sichtbar, 0);
}

TEST(Scenario, NevadaGetsTheOrangeSky) {
  ScenarioWorkdir w;
  ScenarioFiles s;
  s.name = "NEVADA";
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("NEVADA", 0));
  EXPECT_TRUE(World.desert_flag);
  EXPECT_EQ(World.sky_colour, 0xC06830u);
  release_scenario();
  // Any case (the folder is found in any case too).
  ASSERT_TRUE(load_scenario("nevada", 0));
  EXPECT_TRUE(World.desert_flag);
  EXPECT_EQ(World.sky_colour, 0xC06830u);
  release_scenario();
  // Loading a scenario that has no folder fails and resets the desert flag and sky to the
  // defaults; the NEVADA values are not kept.
  ASSERT_FALSE(load_scenario("Elsewhere", 0));
  EXPECT_FALSE(World.desert_flag);
  EXPECT_EQ(World.sky_colour, 0x405080u);
}

// Removes every object type and placed object and supplies two surface types. The " Objects..."
// progress line is then skipped entirely.
TEST(Scenario, NoObjectTypesAndOwnSurfaceTypes) {
  ScenarioWorkdir w;
  ScenarioFiles s;
  s.object_type_names.clear();
  s.object_kinds.clear();
  s.placed.clear();
  for (FixtureCell& c : s.cells) c.first_object = c.object_count = 0;
  s.surfaces = {{"Asphalt", {0, 100, 100, 0, 0, 1}, 0}, {"Gravel", {40, 70, 60, 0, 0, 0}, 1}};
  // Texture slot 1 maps to surface 1, Gravel; slot 2 keeps surface 0.
  s.texture_surface[1] = 1;
  s.write(w.dir);
  w.clear_log();
  ASSERT_TRUE(load_scenario("Flat", 0));
  EXPECT_EQ(w.log().find(" Objects...\n"), std::string::npos);
  EXPECT_EQ(World.object_type_count, 0);
  EXPECT_EQ(World.placed_object_count, 0);
  EXPECT_EQ(World.billboard_vertex_buffer, nullptr);
  // The grid was the next section read.
  EXPECT_EQ(Ground.grid_cells[1].first_quad, 1);
  EXPECT_EQ(Ground.quads[1].tri_count, 2);
  ASSERT_EQ(Ground.surface_type_count, 2);
  EXPECT_STREQ(Ground.surface_types[1].name, "Gravel");
  EXPECT_EQ(Ground.surface_types[1].dust, 40);
  EXPECT_EQ(Ground.surface_types[1].grip_front, 70);
  EXPECT_EQ(Ground.surface_types[1].grip_rear, 60);
  EXPECT_EQ(Ground.surface_types[1].marks, 0);
  EXPECT_EQ(Ground.surface_types[1].no_contact, 1);
  EXPECT_EQ(Ground.texture_surface[1], 1);
  EXPECT_EQ(Ground.texture_surface[2], 0);
}

// Without a track file the loader builds a single-point track of length 32 and puts every placed
// object at point 0.
TEST(Scenario, MissingTrackGivesTheDefaultTrackAtTheStartView) {
  ScenarioWorkdir w;
  ScenarioFiles s;
  s.with_track = false;
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("Flat", 0));
  EXPECT_EQ(TrackPointCount, 1);
  EXPECT_EQ(TrackLength, 32.0f);
  EXPECT_EQ(TrackPoints[1].pos[1], 10.0f);
  // Every placed object stands at the one point.
  for (int32_t j = 0; j < World.placed_object_count; j++) EXPECT_EQ(World.placed_objects[j].track_index, 0);
  release_scenario();
  // Track index 1 asks for "_02.trk", which is not there either.
  s.with_track = true;
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("Flat", 1));
  EXPECT_EQ(TrackPointCount, 1);
}

TEST(Scenario, MissingRequiredFileFailsAndReleaseEmptiesEverything) {
  // Deleting any one of these four required files makes the load fail. The shadow map, enabled
  // here, is read before the failure and stays loaded until release_scenario clears it.
  for (const char* missing : {".lvl", ".vtx", ".idx", ".qad"}) {
    ScenarioWorkdir w;
    ScenarioFiles s;
    s.with_shadow_map = true;
    s.write(w.dir);
    std::filesystem::remove(w.dir.path / ("Scenarios/Flat/Flat" + std::string(missing)));
    w.clear_log();
    EXPECT_FALSE(load_scenario("Flat", 0)) << missing;
    // Nothing is printed for a missing file beyond the progress lines.
    EXPECT_EQ(w.log().find("failed !\n", w.log().find("clouds1.tga") + 20), std::string::npos) << w.log();
    // What was loaded before stays until the release.
    EXPECT_NE(LoadedShadowMap, nullptr);
    release_scenario();
    expect_empty_world();
  }
}

// One damaged field per case; each load fails before anything reads it and
// leaves nothing behind after the release.
struct DamageCase {
  const char* what;
  // Edits one field of the default fixture before it is written.
  void (*damage)(ScenarioFiles*);
};

// The last cases show that 257 texture names, 257 object types and 13 surface types are each
// refused. So are vertex groups 64 and -1 and a group with no vertices, 2 rows with only one row
// of cells written, and zero columns.
const DamageCase DamageCases[] = {
    {"quad triangles beyond the index list", [](ScenarioFiles* s) { s->quads[1].tri_count = 3; }},
    {"quad triangles without normals", [](ScenarioFiles* s) { s->normals.pop_back(); }},
    {"negative first triangle", [](ScenarioFiles* s) { s->quads[0].first_tri = -1; }},
    {"index beyond its vertex group", [](ScenarioFiles* s) { s->indices[7] = 4; }},
    {"cell quads beyond the quads", [](ScenarioFiles* s) { s->cells[1].quad_count = 2; }},
    {"cell with negative quad count", [](ScenarioFiles* s) { s->cells[1].quad_count = -1; }},
    {"cell objects beyond the placed objects", [](ScenarioFiles* s) { s->cells[1].object_count = 2; }},
    {"cell vertex group 64", [](ScenarioFiles* s) { s->cells[0].vertex_slot = 64; }},
    {"cell vertex group -1", [](ScenarioFiles* s) { s->cells[0].vertex_slot = -1; }},
    {"cell vertex group without vertices", [](ScenarioFiles* s) { s->cells[0].vertex_slot = 5; }},
    {"object type number out of range", [](ScenarioFiles* s) { s->placed[2].type = 2; }},
    {"negative object type number", [](ScenarioFiles* s) { s->placed[0].type = -1; }},
    {"257 texture names", [](ScenarioFiles* s) { s->textures.resize(257, "road"); }},
    {"257 object types",
     [](ScenarioFiles* s) {
       s->object_type_names.resize(257, "tree");
       s->object_kinds.resize(257, 0);
     }},
    {"13 surface types", [](ScenarioFiles* s) { s->surfaces.resize(13, {"x", {0, 100, 100, 0, 0, 1}, 0}); }},
    {"grid larger than its cells", [](ScenarioFiles* s) { s->rows = 2; }},
    {"no grid columns", [](ScenarioFiles* s) { s->cols = 0; }},
};

// Unlike a missing file, each damaged table prints a "failed !" line. release_scenario must still
// empty everything read before the failure.
TEST(Scenario, DamagedTablesFailTheLoad) {
  for (const DamageCase& c : DamageCases) {
    ScenarioWorkdir w;
    ScenarioFiles s;
    c.damage(&s);
    s.write(w.dir);
    EXPECT_FALSE(load_scenario("Flat", 0)) << c.what;
    EXPECT_NE(w.log().find("failed !\n"), std::string::npos) << c.what;
    release_scenario();
    expect_empty_world();
  }
}

// In the first case cols equals cells, so the 65537 cells form one consistent row and only the
// count limit can refuse them. The second case keeps the 2 x 1 grid and writes 262145 quads.
TEST(Scenario, CountsBeyondTheLimitsFailEvenWhenTheFileHoldsThem) {
  // 65537 cells and 262145 quads, written in full.
  struct Limit {
    const char* what;
    int32_t cols, cells, quads;
  };
  for (const Limit& l : {Limit{"cells", 65537, 65537, 2}, Limit{"quads", 2, 2, 262145}}) {
    ScenarioWorkdir w;
    ScenarioFiles s;
    s.cols = l.cols;
    // resize copies the first cell and the first quad, so every added record has the same field
    // values as one the loader accepts.
    s.cells.resize(size_t(l.cells), s.cells[0]);
    s.quads.resize(size_t(l.quads), s.quads[0]);
    s.write(w.dir);
    EXPECT_FALSE(load_scenario("Flat", 0)) << l.what;
    release_scenario();
    expect_empty_world();
  }
}

}  // namespace
