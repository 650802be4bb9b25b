#include "graphics/shadow_map.h"
#include "support/scenario_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// 3 x 3 depths; column and row coordinates are x and y, depth is z (identity
// light matrix, offsets 0, scales 1), so a point is in shadow above h + 1.
const std::vector<float> Depths = {0, 10, 20,  //
                                   30, 40, 50,  //
                                   60, 70, 80};

struct ShadowCase {
  const char* what;
  float x, y, h;
};

TEST(Shadow, BilinearDepthWithBorderClamping) {
  TempDir dir;
  const float os[6] = {0, 1, 0, 1, 0, 1};
  ASSERT_TRUE(load_shadow_map(dir.write("s.smp", shadow_map_bytes(3, 3, os, Depths)).c_str()));
  ASSERT_NE(LoadedShadowMap, nullptr);
  const ShadowCase cases[] = {
      {"cell corner", 1, 1, 40},
      {"inside a cell", 0.5f, 0.5f, 20},
      {"weights 1/4 and 3/4", 1.25f, 0.75f, 0.75f * 0.25f * 10 + 0.25f * 0.25f * 20 + 0.75f * 0.75f * 40 +
                                              0.25f * 0.75f * 50},
      // Beyond the last column: the last cell, weights from the remainder.
      {"right of the map", 5.5f, 0, 0.5f * 10 + 0.5f * 20},
      // Left of the map: fmod keeps the sign, so the first cell is extrapolated.
      {"left of the map", -0.5f, 0, 1.5f * 0 - 0.5f * 10},
      {"below the map", 0, -1.25f, 1.25f * 0 - 0.25f * 30},
  };
  for (const ShadowCase& c : cases) {
    EXPECT_FALSE(in_shadow(c.x, c.y, c.h + 0.99f)) << c.what;
    EXPECT_TRUE(in_shadow(c.x, c.y, c.h + 1.01f)) << c.what;
  }
  release_shadow_map();
  EXPECT_FALSE(in_shadow(1, 1, 1000));
}

TEST(Shadow, MissingFileMeansNoShadowDamagedFileFails) {
  TempDir dir;
  const float os[6] = {0, 1, 0, 1, 0, 1};
  EXPECT_TRUE(load_shadow_map(dir.file("missing.smp").c_str()));
  EXPECT_EQ(LoadedShadowMap, nullptr);
  std::string good = shadow_map_bytes(3, 3, os, Depths);
  const std::string damaged[] = {good.substr(0, 40), good.substr(0, good.size() - 1),
                                 shadow_map_bytes(1, 3, os, {1, 2, 3}), shadow_map_bytes(-3, -3, os, Depths),
                                 shadow_map_bytes(0x10000, 0x10000, os, Depths)};
  for (const std::string& bytes : damaged) {
    EXPECT_FALSE(load_shadow_map(dir.write("bad.smp", bytes).c_str()));
    EXPECT_EQ(LoadedShadowMap, nullptr);
  }
}

}  // namespace
