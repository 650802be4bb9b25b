#include "graphics/device.h"
#include "graphics/environment_cube.h"
#include "graphics/scenario.h"
#include "support/scenario_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

enum Face { PosX, NegX, PosY, NegY, PosZ, NegZ };

// Texel (row, column) of a cube level as 0xAARRGGBB.
uint32_t texel(PlatTexture* cube, int face, int level, int row, int col) {
  PlatLockedLevel l;
  if (!plat_lock_texture(cube, face, level, PLAT_LOCK_READ_ONLY, &l)) return 0xdeadbeef;
  const uint8_t* p = l.bits + row * l.pitch + col * 4;
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  plat_unlock_texture(cube, face, level);
  return v;
}
int red(uint32_t v) { return (v >> 16) & 0xff; }
int alpha(uint32_t v) { return v >> 24; }

TEST(EnvironmentCube, SunOverhead) {
  ScenarioWorkdir w;
  ScenarioFiles s;  // sun (0, 1, 0)
  s.write(w.dir);
  ASSERT_TRUE(load_scenario("Flat", 0));
  PlatTexture* diffuse = EnvCubes[0];
  ASSERT_NE(diffuse, nullptr);
  uint32_t up = texel(diffuse, PosY, 0, 31, 31);
  for (int face : {PosX, NegX, NegY, PosZ, NegZ}) EXPECT_GT(red(up), red(texel(diffuse, face, 0, 31, 31))) << face;
  // Straight down only the ground light (and a trace of horizon) arrives,
  // none of it from the sun: ground red 0.0647^0.7 x 0.7 x 255 = 26.
  uint32_t down = texel(diffuse, NegY, 0, 31, 31);
  EXPECT_NEAR(red(down), 26, 2);
  EXPECT_EQ(alpha(down), 0);
  // The sun's share straight up: (0.72^0.7 x 0.7) x 0.98 x 255 = 138.
  EXPECT_NEAR(alpha(up), 138, 2);
  // Every level is filled, down to 2 x 2.
  EXPECT_EQ(red(texel(diffuse, PosY, 5, 0, 0)), red(texel(diffuse, PosY, 5, 1, 1)));
  EXPECT_GT(red(texel(diffuse, PosY, 5, 0, 0)), red(down));

  // The sharp highlight of cube 3: bright straight up, nothing sideways.
  EXPECT_GT(alpha(texel(EnvCubes[3], PosY, 0, 31, 31)), 150);
  EXPECT_EQ(alpha(texel(EnvCubes[3], PosX, 0, 31, 31)), 0);
  // The broad highlight of cube 2 reaches further than cube 3's.
  EXPECT_GT(alpha(texel(EnvCubes[2], PosY, 0, 0, 0)), alpha(texel(EnvCubes[3], PosY, 0, 0, 0)));
}

TEST(EnvironmentCube, PanoramaOnlyFromA256By256ColourImage) {
  struct Case {
    const char* what;
    std::string image;
    bool used;
  };
  const Case cases[] = {
      {"256 x 256, 24 bits", targa_bytes(256, 256, 0x102030), true},
      {"128 x 128", targa_bytes(128, 128, 0x102030), false},
      {"32 bits", targa_bytes(256, 256, 0x102030, 32), false},
      {"short", targa_bytes(256, 256, 0x102030).substr(0, 1000), false},
  };
  for (const Case& c : cases) {
    ScenarioWorkdir w;
    ScenarioFiles s;
    s.write(w.dir);
    w.dir.write("Scenarios/Flat/Extra/envmap.tga", c.image);
    ASSERT_TRUE(load_scenario("Flat", 0));
    for (int face : {PosX, NegY, PosZ}) {
      uint32_t v = texel(EnvCubes[3], face, 0, 5, 40);
      // Each channel x 192 / 256: 0x10 -> 12, 0x20 -> 24, 0x30 -> 36.
      bool panorama = (v & 0xffffff) == (12u << 16 | 24u << 8 | 36u);
      EXPECT_EQ(panorama, c.used) << c.what << " face " << face;
    }
    // The other cubes never show it.
    EXPECT_NE(texel(EnvCubes[1], PosX, 0, 5, 40) & 0xffffff, 12u << 16 | 24u << 8 | 36u) << c.what;
  }
}

TEST(EnvironmentCube, NullCubeIsSkipped) { build_environment_cube(nullptr, 0, 1, 0, 0, ""); }

// A sun direction from the level file that is not a number (or infinite)
// gives no sun light: every cube equals the one built for a zero sun
// direction, texel for texel, and no conversion of NaN to an integer happens
// (the sanitizer build checks float-to-int casts).
TEST(EnvironmentCube, SunDirectionThatIsNotANumberGivesNoSunLight) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float suns[][3] = {{nan, nan, nan}, {nan, 1, 0}, {inf, 0, 0}};
  std::vector<uint32_t> reference;
  {
    ScenarioWorkdir w;
    ASSERT_TRUE(w.device);
    for (int cube = 0; cube < EnvCubeCount; cube++) {
      build_environment_cube(EnvCubes[cube], 0, 0, 0, cube, World.scenario_name);
      for (int face = 0; face < 6; face++)
        for (int level = 0; level < 6; level++)
          for (int i = 0; i < 64 >> level; i += 3) reference.push_back(texel(EnvCubes[cube], face, level, i, (i * 7) % (64 >> level)));
    }
  }
  for (const auto& sun : suns) {
    ScenarioWorkdir w;
    ScenarioFiles s;
    std::memcpy(s.sun, sun, sizeof s.sun);
    s.write(w.dir);
    ASSERT_TRUE(load_scenario("Flat", 0));
    EXPECT_TRUE(std::isnan(SunDir[0]) || std::isinf(SunDir[0]));  // kept as read
    std::vector<uint32_t> texels;
    for (int cube = 0; cube < EnvCubeCount; cube++)
      for (int face = 0; face < 6; face++)
        for (int level = 0; level < 6; level++)
          for (int i = 0; i < 64 >> level; i += 3) texels.push_back(texel(EnvCubes[cube], face, level, i, (i * 7) % (64 >> level)));
    EXPECT_EQ(texels, reference) << sun[0] << " " << sun[1] << " " << sun[2];
  }
}

}  // namespace
