// Decoding DXT1 and DXT5 blocks to RGBA8 (texture uploads on a software
// renderer): hand-made blocks whose texels are known from the format's rules.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/gfx_internal.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// Colour block: colours c0 and c1 (r5 g6 b5), then 2-bit indices, texel 0 in
// the lowest bits.
void colour_block(uint16_t c0, uint16_t c1, uint32_t indices, uint8_t* out) {
  out[0] = uint8_t(c0);
  out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1);
  out[3] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; i++) out[4 + i] = uint8_t(indices >> (8 * i));
}

// Alpha block: alphas a0 and a1, then 3-bit codes of texels 0 ... 15.
void alpha_block(uint8_t a0, uint8_t a1, const int codes[16], uint8_t* out) {
  out[0] = a0;
  out[1] = a1;
  uint64_t bits = 0;
  for (int t = 0; t < 16; t++) bits |= uint64_t(codes[t] & 7) << (3 * t);
  for (int i = 0; i < 6; i++) out[2 + i] = uint8_t(bits >> (8 * i));
}

Rgba texel(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(DxtDecode, Dxt1BlocksGiveTheirFourColoursOrThreeAndTransparentBlack) {
  const struct {
    const char* name;
    uint16_t c0, c1;
    Rgba expected[4];  // texels with indices 0 ... 3
  } cases[] = {
      // Red above blue: four colours, the middle two at 1/3 and 2/3.
      {"four colours", 0xF800, 0x001F, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
      // Colour 0 not above colour 1: the half-way colour and transparent black.
      {"three colours", 0x001F, 0xF800, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
      // 6-bit green widens to 8 bits with its top bits repeated (33 -> 134).
      {"green", uint16_t(33 << 5), 0, {{0, 134, 0, 255}, {0, 0, 0, 255}, {0, 89, 0, 255}, {0, 44, 0, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t block[8];
    colour_block(c.c0, c.c1, 0b11100100, block);  // texels 0 ... 3 take indices 0 ... 3
    std::vector<uint8_t> rgba(4 * 4 * 4, 0xAB);
    ASSERT_TRUE(gfx_decode_dxt(PLAT_FORMAT_DXT1, block, 8, 4, 4, rgba.data()));
    for (int i = 0; i < 4; i++) EXPECT_EQ(texel(rgba, 4, i, 0), c.expected[i]) << i;
    EXPECT_EQ(texel(rgba, 4, 3, 3), c.expected[0]);  // index 0
  }
}

TEST(DxtDecode, Dxt5AlphaRampsHaveEightOrSixStepsAndTheColourBlockAlwaysFour) {
  const int codes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* name;
    uint8_t a0, a1;
    uint8_t expected[8];  // alpha of codes 0 ... 7
  } cases[] = {
      {"eight steps", 255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},
      {"six steps with 0 and 255", 0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t block[16];
    alpha_block(c.a0, c.a1, codes, block);
    colour_block(0x001F, 0xF800, 0xFFFFFFFF, block + 8);  // index 3 everywhere
    std::vector<uint8_t> rgba(4 * 4 * 4);
    ASSERT_TRUE(gfx_decode_dxt(PLAT_FORMAT_DXT5, block, 16, 4, 4, rgba.data()));
    for (int i = 0; i < 8; i++) {
      Rgba t = texel(rgba, 4, i % 4, i / 4);
      EXPECT_EQ(t[3], c.expected[i]) << i;
      // DXT5 colours never take the three-colour rule: index 3 is 2/3 of the way.
      EXPECT_EQ(t[0], 170);
      EXPECT_EQ(t[2], 85);
    }
  }
}

TEST(DxtDecode, SmallLevelsAreCutFromTheirBlockAndShortDataIsRefused) {
  uint8_t blocks[16];
  colour_block(0xF800, 0x001F, 0b01000100, blocks);       // row 0: 0 1 0 1
  colour_block(0x07E0, 0x001F, 0, blocks + 8);            // all green
  std::vector<uint8_t> rgba(2 * 2 * 4, 0xAB);
  ASSERT_TRUE(gfx_decode_dxt(PLAT_FORMAT_DXT1, blocks, 8, 2, 2, rgba.data()));
  EXPECT_EQ(texel(rgba, 2, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(texel(rgba, 2, 1, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(texel(rgba, 2, 1, 1), (Rgba{255, 0, 0, 255}));
  // Two blocks across: 8 x 4 texels need 16 bytes.
  std::vector<uint8_t> wide(8 * 4 * 4);
  EXPECT_FALSE(gfx_decode_dxt(PLAT_FORMAT_DXT1, blocks, 8, 8, 4, wide.data()));
  ASSERT_TRUE(gfx_decode_dxt(PLAT_FORMAT_DXT1, blocks, 16, 8, 4, wide.data()));
  EXPECT_EQ(texel(wide, 8, 5, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_FALSE(gfx_decode_dxt(PLAT_FORMAT_DXT5, blocks, 8, 4, 4, wide.data()));
  EXPECT_FALSE(gfx_decode_dxt(PLAT_FORMAT_A8R8G8B8, blocks, 16, 2, 2, wide.data()));
  EXPECT_FALSE(gfx_decode_dxt(PLAT_FORMAT_DXT1, blocks, 16, 0, 4, wide.data()));
}

}  // namespace
