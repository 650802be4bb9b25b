// The ground's levels of detail on small grids the test lays into the ground
// tables itself: fewer triangles covering the same ground, the open border
// and every vertex whose colour differs from a neighbour's kept in place,
// errors that account for what a level leaves out, nothing for other quad
// types, and the level choice by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <set>
#include <vector>

#include "graphics/ground_lod.h"
#include "support/temp_dir.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint32_t Plain = 0xFF000000u | 111u << BlendLayer2Shift | 111u << BlendLayer3Shift;  // weights 0, full shade byte
const uint32_t Dirt = 0xFF000000u | 144u << BlendLayer2Shift | 111u << BlendLayer3Shift;   // layer 2 weight 1
const uint32_t Up = 0xFF80FF80u;  // packed normal (0, 1, 0)

// One cell with one quad of n x n squares of side 64 over x, z in 0 ... 64 n.
struct Grid {
  int n;
  std::vector<MyVtxStructE> vertices;
  std::vector<uint16_t> indices;
  GridCell cell = {};
  Quad quad = {};

  explicit Grid(int squares, int shader_type = 0) : n(squares) {
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++) {
        MyVtxStructE v = {};
        v.pos[0] = 64.0f * float(i);
        v.pos[2] = 64.0f * float(j);
        v.normal = Up;
        v.blend = Plain;
        vertices.push_back(v);
      }
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        uint16_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
        indices.insert(indices.end(), {a, b, c, a, c, d});
      }
    quad.tri_count = int32_t(indices.size() / 3);
    quad.flags = int16_t(shader_type << 4);
    cell.quad_count = 1;
    cell.centre[0] = cell.centre[2] = 32.0f * float(n);
    cell.radius = 64.0f * float(n);
  }
  uint16_t at(int i, int j) const { return uint16_t(j * (n + 1) + i); }

  // Lays the grid into the ground tables and makes the levels; their
  // indices start after the grid's own.
  std::vector<uint16_t> build(const char* lod_path = nullptr) {
    Ground.grid_cols = Ground.grid_rows = 1;
    Ground.grid_cells = &cell;
    Ground.grid_cell_count = 1;
    Ground.quads = &quad;
    Ground.quad_count = 1;
    Ground.world_indices = indices.data();
    Ground.world_index_count = int32_t(indices.size());
    Ground.vertex_groups[0] = {int32_t(vertices.size()), vertices.data()};
    keep_lod_vertices(0, vertices.data(), int32_t(vertices.size()));
    std::vector<uint16_t> levels;
    EXPECT_TRUE(build_ground_lod(lod_path, uint32_t(indices.size()), &levels));
    return levels;
  }
  ~Grid() { clear(); }
  void clear() {
    release_ground_lod();
    Ground = GroundTables{};
  }

  // The index list of level l within the levels handed back.
  std::vector<uint16_t> level(const std::vector<uint16_t>& levels, int l) const {
    const QuadLod& lod = QuadLods[0];
    size_t first = lod.first_index[l] - indices.size();
    return std::vector<uint16_t>(levels.begin() + ptrdiff_t(first),
                                 levels.begin() + ptrdiff_t(first + 3 * size_t(lod.tri_count[l])));
  }
  // Area seen from above of the triangles of list.
  double area(const std::vector<uint16_t>& list) const {
    double sum = 0;
    for (size_t t = 0; t + 2 < list.size(); t += 3) {
      const float *a = vertices[list[t]].pos, *b = vertices[list[t + 1]].pos, *c = vertices[list[t + 2]].pos;
      sum += std::fabs(double(b[0] - a[0]) * double(c[2] - a[2]) - double(c[0] - a[0]) * double(b[2] - a[2])) / 2;
    }
    return sum;
  }
};

TEST(GroundLod, FlatGroundKeepsItsBorderAndCoversTheSameArea) {
  Grid g(8);
  std::vector<uint16_t> levels = g.build();
  const QuadLod& lod = QuadLods[0];
  ASSERT_GE(lod.level_count, 1);
  EXPECT_LT(lod.tri_count[0], g.quad.tri_count);
  EXPECT_FLOAT_EQ(lod.error[0], 0.0f);  // flat and of one colour: nothing moves
  for (int l = 0; l < lod.level_count; l++) {
    SCOPED_TRACE(l);
    std::vector<uint16_t> list = g.level(levels, l);
    std::set<uint16_t> used(list.begin(), list.end());
    for (int k = 0; k <= g.n; k++)
      for (uint16_t v : {g.at(k, 0), g.at(k, g.n), g.at(0, k), g.at(g.n, k)}) EXPECT_TRUE(used.count(v)) << v;
    EXPECT_NEAR(g.area(list), g.area(g.indices), 1e-3);
  }
}

TEST(GroundLod, ColourEdgesStayInPlace) {
  Grid g(8);
  // A dirt patch on one vertex: it and its neighbours must keep the patch.
  g.vertices[g.at(4, 4)].blend = Dirt;
  std::vector<uint16_t> levels = g.build();
  const QuadLod& lod = QuadLods[0];
  ASSERT_GE(lod.level_count, 1);
  for (int l = 0; l < lod.level_count; l++) {
    std::vector<uint16_t> list = g.level(levels, l);
    std::set<uint16_t> used(list.begin(), list.end());
    for (int dj = -1; dj <= 1; dj++)
      for (int di = -1; di <= 1; di++)
        if (di == 0 || dj == 0) {
          EXPECT_TRUE(used.count(g.at(4 + di, 4 + dj))) << l << " " << di << "," << dj;
        }
  }
}

TEST(GroundLod, ErrorCoversTheHeightOfALeftOutVertex) {
  Grid g(8);
  for (int j = 0; j <= g.n; j++)
    for (int i = 0; i <= g.n; i++) g.vertices[g.at(i, j)].pos[1] = 3.0f * std::sin(float(i)) * std::cos(float(j));
  std::vector<uint16_t> levels = g.build();
  const QuadLod& lod = QuadLods[0];
  for (int l = 0; l < lod.level_count; l++) {
    std::vector<uint16_t> list = g.level(levels, l);
    std::set<uint16_t> used(list.begin(), list.end());
    if (l > 0) {
      EXPECT_GE(lod.error[l], lod.error[l - 1]);
      EXPECT_LT(lod.tri_count[l], lod.tri_count[l - 1]);
    }
    // Any vertex left out lies on or within error of the level's surface;
    // with heights up to 3 units and none kept flat, a level that leaves any
    // out must own an error above 0.
    if (used.size() < g.vertices.size()) {
      EXPECT_GT(lod.error[l], 0.0f);
    }
    EXPECT_NEAR(g.area(list), g.area(g.indices), 1e-2);
  }
}

// What one build made, to compare with another.
struct Made {
  std::vector<uint16_t> indices;
  std::vector<int32_t> tris;
  std::vector<float> errors;
  bool operator==(const Made&) const = default;
};
Made made(const std::vector<uint16_t>& indices) {
  Made m{indices, {}, {}};
  for (int l = 0; l < QuadLods[0].level_count; l++) {
    m.tris.push_back(QuadLods[0].tri_count[l]);
    m.errors.push_back(QuadLods[0].error[l]);
  }
  return m;
}

// The levels are kept beside the scenario: read back as made, made again when
// the file is damaged or the ground it was made from changed.
TEST(GroundLod, TheFileBesideTheScenarioIsUsedOnlyForTheSameGround) {
  TempWorkDir wd;
  const char* path = "Ground.lod";
  Grid g(8);
  for (int j = 0; j <= g.n; j++)
    for (int i = 0; i <= g.n; i++) g.vertices[g.at(i, j)].pos[1] = 3.0f * std::sin(float(i)) * std::cos(float(j));
  Made fresh = made(g.build(path));
  ASSERT_GE(fresh.tris.size(), 1u);
  g.clear();
  std::string file = read_file(path);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(made(g.build(path)), fresh);  // read back
  g.clear();
  // A file with an index beyond the vertex group, or cut short, is made again
  // (and written anew).
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"index beyond the group", file.substr(0, file.size() - 2) + std::string("\xff\xff", 2)},
      {"cut short", file.substr(0, file.size() - 3)},
      {"no levels table", file.substr(0, 20)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    wd.dir.write(path, d.bytes);
    EXPECT_EQ(made(g.build(path)), fresh);
    g.clear();
    EXPECT_EQ(read_file(path), file);
  }
  // Flattened ground: the file of the hilly one does not fit it.
  for (MyVtxStructE& v : g.vertices) v.pos[1] = 0;
  Made flat = made(g.build(path));
  EXPECT_NE(flat, fresh);
  EXPECT_FLOAT_EQ(flat.errors[0], 0.0f);
}

TEST(GroundLod, OnlyTheThreeLayerGroundGetsLevels) {
  Grid g(8, 3);  // the road's reflecting type: its texture coordinates are its own
  std::vector<uint16_t> levels = g.build();
  EXPECT_EQ(QuadLods[0].level_count, 0);
  EXPECT_TRUE(levels.empty());
}

TEST(GroundLod, TheCoarsestLevelWithinThePixelLimitIsDrawn) {
  Grid g(8);
  for (int j = 0; j <= g.n; j++)
    for (int i = 0; i <= g.n; i++) g.vertices[g.at(i, j)].pos[1] = 3.0f * std::sin(float(i)) * std::cos(float(j));
  g.build();
  QuadLod& lod = QuadLods[0];
  lod.level_count = 2;  // fixed errors for the table
  lod.error[0] = 1.0f;
  lod.error[1] = 4.0f;
  const struct {
    float px_per_unit, max_px;
    int level;  // -1: full detail
  } cases[] = {
      {0.1f, 1.0f, 1},   // 4 units cover 0.4 px
      {0.25f, 1.0f, 1},  // exactly 1 px
      {0.5f, 1.0f, 0},   // 2 px for level 1, 0.5 px for level 0
      {2.0f, 1.0f, -1},  // near: 2 px already for level 0
      {2.0f, 2.0f, 0},
      {0.1f, 0.0f, -1},  // 0: full detail everywhere
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.px_per_unit);
    uint32_t first = 0;
    int32_t tris = 0;
    choose_ground_level(0, c.px_per_unit, c.max_px, &first, &tris);
    EXPECT_EQ(first, c.level < 0 ? 0u : lod.first_index[c.level]);
    EXPECT_EQ(tris, c.level < 0 ? g.quad.tri_count : lod.tri_count[c.level]);
  }
}

}  // namespace
