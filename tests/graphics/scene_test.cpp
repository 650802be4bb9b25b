// The scene renderer on the memory device: which cells are visible (border
// cells repeated beyond the grid), which quads are drawn with which set-up,
// the state-change count, the sign pass with its pylon rows and empty boards,
// the object limit and the sky polygon. Draws are read from the device's
// draw record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/mesh.h"
#include "graphics/scene.h"
#include "graphics/scene_objects.h"
#include "graphics/sky.h"
#include "track/track_lookup.h"
#include "support/scenario_fixture.h"

namespace {

// Camera at pos looking along the horizontal direction dir.
void aim_camera(float x, float y, float z, float dx, float dz) {
  Camera.CameraPos[0] = x;
  Camera.CameraPos[1] = y;
  Camera.CameraPos[2] = z;
  const float d[3] = {dx, 0, dz};
  orientation_from_direction(d, Camera.CameraOrient);
  compute_camera_matrices();
}

SceneFrame frame_at(float track_dist, float view_dist = 500.0f) {
  SceneFrame f = {};
  f.view_track_dist = track_dist;
  f.sign_view_dist = view_dist;
  f.signs_on = true;
  f.first_frame = false;
  f.pylon_mesh = -1;
  f.sign_mesh = -1;
  return f;
}

std::vector<PlatDrawRecord> render(const SceneFrame& f) {
  clear_scene_counters();
  plat_gfx_headless_record_draws(true);
  render_scene(f);
  std::vector<PlatDrawRecord> draws(plat_gfx_headless_draws(),
                                    plat_gfx_headless_draws() + plat_gfx_headless_draw_count());
  plat_gfx_headless_record_draws(false);
  end_frame();
  return draws;
}

std::vector<PlatDrawRecord> with_vs(const std::vector<PlatDrawRecord>& draws, PlatVertexShader vs) {
  std::vector<PlatDrawRecord> out;
  for (const PlatDrawRecord& d : draws)
    if (d.vs == vs) out.push_back(d);
  return out;
}

struct SceneTest : testing::Test {
  ScenarioWorkdir w;
  ScenarioFiles s;
  void load() {
    ASSERT_TRUE(w.device);
    s.write(w.dir);
    ASSERT_TRUE(load_scenario("Flat", 0)) << w.log();
  }
  void TearDown() override { release_scene_lists(); }
};

TEST_F(SceneTest, CameraOutsideTheGridSeesRepeatedBorderCellsShiftedByWholeCells) {
  load();
  // Grid: two columns (x -1536 ... 512), one row (z -512 ... 512). The camera
  // stands 3 cells west of it, looking east.
  aim_camera(-1536.0f - 3 * 1024.0f, 50.0f, 0.0f, 1, 0);
  std::vector<PlatDrawRecord> draws = render(frame_at(0));

  ASSERT_GT(visible_cell_count(), 20);
  std::multiset<std::pair<float, float>> cell0_offsets;
  int32_t previous = -1;
  for (int32_t k = 0; k < visible_cell_count(); k++) {
    VisibleCell v = visible_cell(k);
    EXPECT_GE(v.distance, previous);  // nearest first
    previous = v.distance;
    EXPECT_TRUE(v.cell == 0 || v.cell == 1);
    EXPECT_EQ(std::fmod(v.offset[0], 1024.0f), 0.0f);
    EXPECT_EQ(std::fmod(v.offset[1], 1024.0f), 0.0f);
    if (v.offset[0] < 0) {
      EXPECT_EQ(v.cell, 0);  // west of the grid: the western border cell
    }
    if (v.offset[0] > 0) {
      EXPECT_EQ(v.cell, 1);
    }
    if (v.cell == 0) cell0_offsets.insert({v.offset[0], v.offset[1]});
  }
  EXPECT_TRUE(cell0_offsets.count({-2048.0f, 0.0f}));  // the cell the camera stands in, shifted 2 cells

  // Cell 0's quad (type 0, vs_ground3) is drawn once per entry, each time
  // shifted by its entry's offset in c25.
  std::vector<PlatDrawRecord> ground3 = with_vs(draws, PLAT_VS_GROUND3);
  std::multiset<std::pair<float, float>> drawn;
  for (const PlatDrawRecord& d : ground3) {
    drawn.insert({d.vs_c25[0], d.vs_c25[2]});
    EXPECT_EQ(d.vs_c25[1], 0.0f);
  }
  EXPECT_EQ(drawn, cell0_offsets);
  EXPECT_EQ(SceneStatistics.ground_draw_calls, uint32_t(ground3.size() + with_vs(draws, PLAT_VS_REFLECT).size()));
}

TEST_F(SceneTest, CellsBehindTheCameraAreCulled) {
  load();
  const float eye_x = -2048.0f - 3000.0f;
  aim_camera(eye_x, 50.0f, 0.0f, -1, 0);  // looking west, away from the grid
  render(frame_at(0));
  ASSERT_GT(visible_cell_count(), 0);
  for (int32_t k = 0; k < visible_cell_count(); k++) {
    VisibleCell v = visible_cell(k);
    EXPECT_EQ(v.cell, 0);
    EXPECT_LT(-1024.0f + v.offset[0], eye_x + 725.0f);  // sphere centre less its radius: ahead
  }
}

// Ground draws of a quad (by its first index) among the draws.
int draws_of_first_index(const std::vector<PlatDrawRecord>& draws, uint32_t first_index) {
  int n = 0;
  for (const PlatDrawRecord& d : draws)
    if (d.vs != PLAT_VS_NONE && d.vs != PLAT_VS_MESH && d.vs != PLAT_VS_BILLBOARD && d.first_index == first_index) n++;
  return n;
}

TEST(Scene, QuadsOfTypesEightToThirteenAreNeverDrawn) {
  for (int type = 8; type <= 13; type++) {
    SCOPED_TRACE(type);
    ScenarioWorkdir w;
    ASSERT_TRUE(w.device);
    ScenarioFiles f;
    f.quads[1].flags = int16_t(type << 4);
    f.write(w.dir);
    ASSERT_TRUE(load_scenario("Flat", 0));
    aim_camera(-512.0f, 300.0f, -400.0f, 0, 1);
    std::vector<PlatDrawRecord> draws = render(frame_at(0));
    int quad0 = draws_of_first_index(draws, 0);
    EXPECT_GE(quad0, 1);
    EXPECT_EQ(draws_of_first_index(draws, 6), 0);
    EXPECT_EQ(SceneStatistics.ground_draw_calls, uint32_t(quad0));
    EXPECT_EQ(SceneStatistics.state_changes, 2u);  // both sets are looked at once
    release_scene_lists();
  }
}

// Quads of one cell: (type, sort value); all in vertex group 0.
struct QuadSpec {
  int type;
  int sort;
};

TEST(Scene, StateChangesCountOncePerTextureSet) {
  const struct {
    const char* name;
    std::vector<QuadSpec> quads;
    uint32_t changes;
  } cases[] = {
      {"one set", {{0, 4}, {0, 4}, {0, 4}}, 1},
      {"two sort values", {{0, 4}, {0, 7}, {0, 4}}, 2},
      {"same sort value, other type", {{0, 4}, {2, 4}, {0, 4}}, 2},
      {"negative and large sort values apart", {{0, -1}, {0, 32767}, {0, -32768}}, 3},
      {"sort values 4096 apart (a 12-bit field would merge them)", {{0, 1}, {0, 4097}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioWorkdir w2;
    ASSERT_TRUE(w2.device);
    ScenarioFiles f;
    f.quads.clear();
    f.indices.clear();
    f.normals.clear();
    // Every quad of cell 0 draws the cell's two triangles again.
    int n = int(c.quads.size());
    for (int q = 0; q < n; q++) {
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) f.indices.push_back(i);
      f.normals.push_back({0, 1, 0});
      f.normals.push_back({0, 1, 0});
      f.quads.push_back({2 * q, 2, {1, 2, 1}, int16_t(c.quads[size_t(q)].type << 4),
                         int16_t(c.quads[size_t(q)].sort), 0});
    }
    f.cells[0].first_quad = 0;
    f.cells[0].quad_count = n;
    f.cells[1].first_quad = n;
    f.cells[1].quad_count = 0;
    f.write(w2.dir);
    ASSERT_TRUE(load_scenario("Flat", 0)) << w2.log();
    aim_camera(-1024.0f, 300.0f, -3000.0f, 0, 1);
    std::vector<PlatDrawRecord> draws = render(frame_at(0));
    EXPECT_EQ(SceneStatistics.state_changes, c.changes);
    int entries = 0;  // cell 0 and its repeats beyond the grid
    for (int32_t k = 0; k < visible_cell_count(); k++) entries += visible_cell(k).cell == 0;
    EXPECT_EQ(SceneStatistics.ground_draw_calls, uint32_t(n * entries));
    // Never more changes than distinct texture sets drawn.
    std::set<std::vector<const void*>> sets;
    for (const PlatDrawRecord& d : draws)
      if (d.vs == PLAT_VS_GROUND3 || d.vs == PLAT_VS_REFLECT)
        sets.insert({reinterpret_cast<const void*>(uintptr_t(d.vs)), d.textures[1], d.textures[2], d.textures[3]});
    EXPECT_LE(sets.size(), c.changes);
    release_scene_lists();
  }
}

// A world with one sign (at track distance 250, on the track at x = 0) whose
// type carries a mesh, and the pylon and empty board meshes loaded as the
// session loads them.
struct SignWorld {
  ScenarioWorkdir w;
  ScenarioFiles s;
  int32_t pylon = -1, board = -1;
  bool load(const char* schild_typen, bool closed = false) {
    s.placed = {{"sign1", 1, {0, 0, 250}, 1.0f, 0, 0, 250.0f}};
    s.closed_track = closed;
    s.cells[0].first_object = 0;
    s.cells[0].object_count = 0;
    s.cells[1].first_object = 0;
    s.cells[1].object_count = 1;
    s.write(w.dir);
    w.dir.write("SchildTypen.ini", schild_typen);
    w.dir.write("Scenarios/Flat/Objects/sign.mox", square_mesh_bytes(""));
    w.dir.write("stdstuff/pylon.mox", square_mesh_bytes(""));
    w.dir.write("stdstuff/board.mox", square_mesh_bytes(""));
    if (!w.device || !load_scenario("Flat", 0)) return false;
    pylon = load_mesh("stdstuff\\pylon.mox", "stdstuff");
    board = load_mesh("stdstuff\\board.mox", "stdstuff");
    return pylon >= 0 && board >= 0 && World.object_types[1].mesh >= 0;
  }
  ~SignWorld() {
    free_mesh(pylon);
    free_mesh(board);
    release_scene_lists();
  }
  SceneFrame frame(float track_dist, float view_dist = 500.0f) const {
    SceneFrame f = frame_at(track_dist, view_dist);
    f.pylon_mesh = pylon;
    f.sign_mesh = board;
    return f;
  }
  // x positions (from the world matrix) of the draws of one mesh.
  std::vector<float> drawn_x(const std::vector<PlatDrawRecord>& draws, int32_t handle) const {
    std::vector<float> xs;
    for (const PlatDrawRecord& d : draws)
      if (d.vs == PLAT_VS_MESH && d.stream == mesh_at(handle)->vertex_buffer) xs.push_back(d.vs_c4[3]);
    return xs;
  }
  int sign_draws(const std::vector<PlatDrawRecord>& draws) const {
    return int(with_vs(draws, PLAT_VS_MESH).size() - drawn_x(draws, pylon).size() - drawn_x(draws, board).size());
  }
};

// Pylons 8 units apart across the track (lateral axis +x) at k = -7 ... 7,
// without the three of the open lane.
std::vector<float> pylon_row_without(int lane) {
  std::vector<float> xs;
  for (int k = -7; k <= 7; k++)
    if ((k + 7) / 3 != lane - 1) xs.push_back(8.0f * float(k));
  return xs;
}

void expect_near_all(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-3f) << i;
}

TEST(SignPass, PylonRowLeavesTheNamedLaneOpenAndFarSignsShowTheEmptyBoard) {
  SignWorld t;
  ASSERT_TRUE(t.load("[SchildSpur]\r\nsign=3\r\n[Sichtbar]\r\nsign=1\r\n")) << t.w.log();
  aim_camera(0, 20, -100, 0, 1);

  // 250 units before the sign, reading distance 500: sign and pylon row with
  // the middle lane (k = -1, 0, 1) open.
  std::vector<PlatDrawRecord> draws = render(t.frame(0));
  expect_near_all(t.drawn_x(draws, t.pylon), {-56, -48, -40, -32, -24, -16, 16, 24, 32, 40, 48, 56});
  EXPECT_TRUE(t.drawn_x(draws, t.board).empty());
  EXPECT_EQ(t.sign_draws(draws), 1);

  // Beyond the reading distance: the empty board in the sign's place, no pylons.
  draws = render(t.frame(0, 100));
  EXPECT_TRUE(t.drawn_x(draws, t.pylon).empty());
  expect_near_all(t.drawn_x(draws, t.board), {0});
  EXPECT_EQ(t.sign_draws(draws), 0);

  // 6000 units or more away: nothing.
  draws = render(t.frame(250 - 6000, 100));
  EXPECT_TRUE(with_vs(draws, PLAT_VS_MESH).empty());

  // A lead car drives: no signs and no pylons.
  SceneFrame f = t.frame(0);
  f.signs_on = false;
  draws = render(f);
  EXPECT_TRUE(with_vs(draws, PLAT_VS_MESH).empty());
}

// On a loop a sign just after the lap line is near a car just before it:
// its distance is taken along the lap. The fixture's straight of 900 units
// closes back to its start along a closing segment of 900: a lap of 1800.
TEST(SignPass, OnALoopASignAfterTheLapLineIsSeenBeforeTheCarCrossesIt) {
  SignWorld t;
  ASSERT_TRUE(t.load("[SchildSpur]\r\nsign=3\r\n[Sichtbar]\r\nsign=1\r\n", true)) << t.w.log();
  aim_camera(0, 20, -100, 0, 1);
  ASSERT_NEAR(lap_length(), 1800.0f, 1e-2);

  // 100 units before the lap line, the sign 250 after it: 350 along the lap,
  // within the reading distance of 500.
  std::vector<PlatDrawRecord> draws = render(t.frame(1700));
  expect_near_all(t.drawn_x(draws, t.pylon), pylon_row_without(3));
  EXPECT_EQ(t.sign_draws(draws), 1);
  EXPECT_TRUE(t.drawn_x(draws, t.board).empty());

  // 850 along the lap either way (the shorter way round): the empty board.
  draws = render(t.frame(1100));
  EXPECT_TRUE(t.drawn_x(draws, t.pylon).empty());
  expect_near_all(t.drawn_x(draws, t.board), {0});

  // Just past the sign, also across the line: sign and pylons.
  draws = render(t.frame(300));
  EXPECT_EQ(t.sign_draws(draws), 1);
}

TEST(SignPass, SichtbarAndLaneChooseWhatIsDrawn) {
  const struct {
    const char* ini;
    int lane;         // open lane of the row; 0: no row
    int sign_draws;
  } cases[] = {
      {"[SchildSpur]\r\nsign=1\r\n[Sichtbar]\r\nsign=-1\r\n", 0, 1},  // the sign without its row
      {"[SchildSpur]\r\nsign=1\r\n[Sichtbar]\r\nsign=0\r\n", 1, 0},   // the row without the sign
      {"[SchildSpur]\r\nsign=5\r\n[Sichtbar]\r\nsign=1\r\n", 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    SignWorld t;
    ASSERT_TRUE(t.load(c.ini));
    aim_camera(0, 20, -100, 0, 1);
    std::vector<PlatDrawRecord> draws = render(t.frame(0));
    if (c.lane) expect_near_all(t.drawn_x(draws, t.pylon), pylon_row_without(c.lane));
    else EXPECT_TRUE(t.drawn_x(draws, t.pylon).empty());
    EXPECT_EQ(t.sign_draws(draws), c.sign_draws);
  }
}

TEST_F(SceneTest, SignWithoutLaneIsAnOrdinaryObject) {
  s.placed = {{"sign1", 1, {-512, 0, 100}, 1.0f, 0, 0, 100.0f}};
  s.cells[0].first_object = 0;
  s.cells[0].object_count = 1;
  s.cells[1].first_object = 0;
  s.cells[1].object_count = 0;
  w.dir.write("Scenarios/Flat/Objects/sign.mox", square_mesh_bytes(""));
  load();
  aim_camera(-512, 20, -1000, 0, 1);
  std::vector<PlatDrawRecord> draws = render(frame_at(0));
  std::vector<PlatDrawRecord> meshes = with_vs(draws, PLAT_VS_MESH);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].vs_c4[3], -512.0f);
  EXPECT_EQ(meshes[0].vs_c6[3], 100.0f);
  EXPECT_EQ(SceneStatistics.objects_drawn, 1u);
}

TEST(ObjectPass, TheNearestObjectsUpToTheLimitAreDrawnFarthestFirst) {
  const struct {
    int placed;
    int collected;
    int drawn;
  } cases[] = {
      {10, 10, 10},
      {3200, 3200, ObjectDrawLimit},
      {9000, ObjectListSize, ObjectDrawLimit},  // one cell beyond the list's room: it stops at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placed);
    ScenarioWorkdir w2;
    ASSERT_TRUE(w2.device);
    ScenarioFiles f;
    f.placed.clear();
    for (int i = 0; i < c.placed; i++)
      f.placed.push_back({"t", 0, {-1024.0f + 0.01f * float(i), 0, 0.1f * float(i) - 400.0f}, 1.0f, 0, 0, 0});
    f.cells[0].first_object = 0;
    f.cells[0].object_count = int16_t(c.placed);
    f.cells[1].first_object = 0;
    f.cells[1].object_count = 0;
    f.write(w2.dir);
    ASSERT_TRUE(load_scenario("Flat", 0));
    aim_camera(-1024.0f, 20.0f, -600.0f, 0, 1);  // nearest is object 0
    std::vector<PlatDrawRecord> draws = render(frame_at(0));
    EXPECT_EQ(collected_object_count(), c.collected);
    EXPECT_EQ(SceneStatistics.objects_drawn, uint32_t(c.drawn));
    std::vector<PlatDrawRecord> boards = with_vs(draws, PLAT_VS_BILLBOARD);
    ASSERT_EQ(int(boards.size()), c.drawn);
    // Billboard i's vertices follow those of i - 1 in the merged buffer: the
    // draws run from the farthest kept object (drawn - 1) down to object 0.
    for (size_t i = 1; i < boards.size(); i++) EXPECT_LT(boards[i].first_vertex, boards[i - 1].first_vertex);
    EXPECT_EQ(boards.back().first_vertex, 0u);
    EXPECT_EQ(boards.front().first_vertex, World.billboard_ranges[c.drawn - 1].first_vertex);
    for (const PlatDrawRecord& d : boards) {
      EXPECT_EQ(d.alpha_blend, 1u);
      EXPECT_EQ(d.depth_write, 0u);
    }
    release_scene_lists();
  }
}

TEST_F(SceneTest, SkyPolygonAndSun) {
  load();
  const struct {
    const char* name;
    float dir[3];     // viewing direction
    float sun[3];     // towards the sun
    int cloud_fans;   // 1 when the cloud polygon is drawn
    int sun_fans;
  } cases[] = {
      {"level view, sun ahead", {0, 0.2f, 1}, {0, 0.3f, 1}, 1, 1},
      {"level view, sun behind", {0, 0.2f, 1}, {0, 0.3f, -1}, 1, 0},
      {"looking down: no ray rises", {0.01f, -1, 0.01f}, {0, 1, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera.CameraPos[0] = 0;
    Camera.CameraPos[1] = 20;
    Camera.CameraPos[2] = 0;
    orientation_from_direction(c.dir, Camera.CameraOrient);
    compute_camera_matrices();
    float len = vec3_length(c.sun);
    for (int k = 0; k < 3; k++) SunDir[k] = c.sun[k] / len;
    plat_gfx_headless_record_draws(true);
    draw_sky(true);
    int clouds = 0, suns = 0;
    for (int i = 0; i < plat_gfx_headless_draw_count(); i++) {
      const PlatDrawRecord& d = plat_gfx_headless_draws()[i];
      EXPECT_EQ(d.vertex_format, PLAT_VERTEX_SCREEN);
      if (d.alpha_blend) {
        suns++;
        EXPECT_EQ(d.primitive_count, 2u);
        EXPECT_EQ(d.fog, 0u);
      } else {
        clouds++;
        EXPECT_GE(d.primitive_count, 1u);
        EXPECT_EQ(d.fog, 1u);
      }
    }
    plat_gfx_headless_record_draws(false);
    end_frame();
    EXPECT_EQ(clouds, c.cloud_fans);
    EXPECT_EQ(suns, c.sun_fans);
  }
}

}  // namespace
