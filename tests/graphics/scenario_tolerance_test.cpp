// Scenario files that are damaged in ways real scenarios made elsewhere may
// well show, and that still load: an unusable shadow map, texture-surface
// entries beyond the surfaces, negative vertex counts, vertex groups and
// merged billboards the device refuses. Each keeps every access in range.
#include "graphics/scenario.h"
#include "graphics/shadow_map.h"
#include "track/track.h"
#include "support/scenario_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TolerantCase {
  const char* what;
  void (*damage)(ScenarioFiles* s, const TempDir& dir);
  uint32_t buffer_limit;     // bytes the memory device accepts per buffer; 0 = no limit
  const char* warning;       // a line the load prints, or ""
  void (*check)();           // the world as loaded
};

const char* const ShadowMapPath = "Scenarios/Flat/Extra/ShdwMap.smp";

// A vertex group of count vertices, all on the flat ground of cell 1.
std::vector<WorldFixtureVertex> big_group(size_t count, const ScenarioFiles& s) {
  std::vector<WorldFixtureVertex> g(count, s.groups[1][0]);
  for (size_t v = 0; v < 4; v++) g[v] = s.groups[1][v];
  return g;
}

const TolerantCase TolerantCases[] = {
    {"short shadow map",
     [](ScenarioFiles*, const TempDir& dir) { dir.write(ShadowMapPath, std::string(40, '\x01')); }, 0,
     "Loading \"Scenarios\\Flat\\Extra\\ShdwMap.smp\" failed !\n", [] { EXPECT_EQ(LoadedShadowMap, nullptr); }},
    {"shadow map of 1 x 5 depths",
     [](ScenarioFiles*, const TempDir& dir) {
       const float os[6] = {0, 1, 0, 1, 0, 1};
       dir.write(ShadowMapPath, shadow_map_bytes(1, 5, os, std::vector<float>(5, 0.0f)));
     },
     0, "Loading \"Scenarios\\Flat\\Extra\\ShdwMap.smp\" failed !\n", [] { EXPECT_EQ(LoadedShadowMap, nullptr); }},
    {"shadow map with fewer depths than it names",
     [](ScenarioFiles*, const TempDir& dir) {
       const float os[6] = {0, 1, 0, 1, 0, 1};
       dir.write(ShadowMapPath, shadow_map_bytes(4, 4, os, std::vector<float>(15, 0.0f)));
     },
     0, "Loading \"Scenarios\\Flat\\Extra\\ShdwMap.smp\" failed !\n", [] { EXPECT_EQ(LoadedShadowMap, nullptr); }},
    {"texture-surface entries beyond the surfaces",
     [](ScenarioFiles* s, const TempDir&) {
       s->surfaces = {{"Asphalt", {0, 100, 100, 0, 0, 1}, 0}, {"Grass", {5, 60, 60, 0, 0, 0}, 0}};
       s->texture_surface[1] = 1;
       s->texture_surface[254] = -3;
       s->texture_surface[255] = 7;
     },
     0, "",
     [] {
       EXPECT_EQ(Ground.surface_type_count, 2);
       EXPECT_EQ(Ground.texture_surface[0], 0);
       EXPECT_EQ(Ground.texture_surface[1], 1);  // in range: kept
       EXPECT_EQ(Ground.texture_surface[254], 0);
       EXPECT_EQ(Ground.texture_surface[255], 0);
     }},
    {"negative vertex count of an unused group",
     [](ScenarioFiles* s, const TempDir&) { s->groups.resize(3); }, 0, "",
     [] {
       EXPECT_EQ(Ground.vertex_groups[2].count, 0);
       EXPECT_EQ(World.ground_vertex_buffers[2], nullptr);
       EXPECT_EQ(Ground.vertex_groups[2].copy, nullptr);
       EXPECT_EQ(Ground.vertex_groups[1].count, 4);  // the groups after it read from the right place
       EXPECT_EQ(Ground.vertex_groups[1].copy[3].blend, 0x11223347u);
     }},
    {"vertex group the device refuses",
     // Group 1 grows to 40 vertices (1280 bytes); every other buffer of the
     // scenario stays under the limit.
     [](ScenarioFiles* s, const TempDir&) { s->groups[1] = big_group(40, *s); }, 1000, "",
     [] {
       EXPECT_EQ(Ground.vertex_groups[1].count, 0);
       EXPECT_EQ(World.ground_vertex_buffers[1], nullptr);
       EXPECT_EQ(Ground.vertex_groups[1].copy, nullptr);
       EXPECT_EQ(Ground.vertex_groups[0].count, 4);
       EXPECT_EQ(Ground.quads[1].tri_count, 0);  // its quad keeps no triangles to address the group
       EXPECT_EQ(Ground.quads[0].tri_count, 2);
     }},
    {"merged billboard vertex buffer the device refuses",
     // Two trees of 4 vertices: 384 bytes of billboard vertices; the groups
     // and meshes need 128.
     [](ScenarioFiles*, const TempDir&) {}, 200, "",
     [] {
       EXPECT_EQ(World.billboard_vertex_buffer, nullptr);
       EXPECT_EQ(World.billboard_index_buffer, nullptr);
       for (int32_t j = 0; j < World.placed_object_count; j++) {
         EXPECT_EQ(World.billboard_ranges[j].first_tri, -1) << j;
         EXPECT_EQ(World.billboard_ranges[j].tri_count, 0) << j;
         EXPECT_EQ(World.billboard_ranges[j].vertex_count, 0) << j;
       }
       EXPECT_GE(World.object_types[0].mesh, 0);  // the tree mesh itself loaded
     }},
};

TEST(ScenarioTolerance, DamagedButAcceptableFilesLoad) {
  for (const TolerantCase& c : TolerantCases) {
    SCOPED_TRACE(c.what);
    ScenarioWorkdir w;
    ASSERT_TRUE(w.device);
    ScenarioFiles s;
    c.damage(&s, w.dir);
    s.write(w.dir);
    if (std::string(c.what) == "negative vertex count of an unused group") {
      std::string vtx = s.vtx();
      vtx[8] = vtx[9] = vtx[10] = vtx[11] = char(0xff);  // count of group 2: -1
      w.dir.write("Scenarios/Flat/Flat.vtx", vtx);
    }
    plat_gfx_headless_set_buffer_limit(c.buffer_limit);
    bool loaded = load_scenario("Flat", 0);
    plat_gfx_headless_set_buffer_limit(0);
    ASSERT_TRUE(loaded) << w.log();
    if (c.warning[0]) {
      EXPECT_NE(w.log().find(c.warning), std::string::npos) << w.log();
    } else {
      for (const char* file : {"ShdwMap.smp", "Flat.vtx", "Flat.idx", "Flat.qad"})
        EXPECT_EQ(w.log().find(std::string(file) + "\" failed !"), std::string::npos) << file << "\n" << w.log();
    }
    c.check();
    // The rest of the world is complete.
    EXPECT_EQ(Ground.quad_count, 2);
    EXPECT_EQ(World.placed_object_count, 3);
    EXPECT_GT(TrackPointCount, 1);
  }
}

}  // namespace
