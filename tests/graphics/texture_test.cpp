// Texture loading and the packed-texture cache on the memory device: formats
// and levels, the packed file and its stamp, refused images, average colours
// and the box filter's rounding.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <zlib.h>

#include "graphics/texture.h"
#include "graphics/texture_image.h"
#include "platform/plat_files.h"
#include "support/gfx_fixture.h"

namespace {

// Each test gets its own temporary folder, and SetUp stops the test unless the memory device could
// be selected, since every texture below is created on that device.
struct TextureTest : testing::Test {
  TempDir dir;
  void SetUp() override { ASSERT_TRUE(use_memory_device()); }
  // The folder as a string, passed to load_texture as the directory that holds both the image and,
  // as the tests show, its packed file.
  std::string folder() const { return dir.path.string(); }
  // Builds a targa whose pixels come from fn for each (x, y) at the given depth, writes it under
  // name and returns the written file's path.
  std::string write_tga(const std::string& name, int w, int h, int bits, uint32_t (*fn)(int, int)) {
    return dir.write(name, targa_file(w, h, bits, targa_pixels(w, h, bits, fn)));
  }
};

// Opaque test pattern: alpha 0xFF, red follows x, green follows y and blue is fixed at 0x40, so
// (3, 5) gives 0xFF030540.
uint32_t gradient(int x, int y) { return 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | 0x40; }

// Copies one level of face 0 through a read-only lock and unlocks before returning; a failed lock
// gives an empty vector and leaves nothing locked.
std::vector<uint8_t> level_bytes(PlatTexture* t, int level) {
  PlatLockedLevel l;
  if (!plat_lock_texture(t, 0, level, PLAT_LOCK_READ_ONLY, &l)) return {};
  std::vector<uint8_t> v(l.bits, l.bits + l.size);
  plat_unlock_texture(t, 0, level);
  return v;
}

}  // namespace

// With compression on, the 24-bit 256 x 256 image becomes DXT1 with levels 256, 128, 64, 32, 16, 8
// and 4, and the test then checks the packed file byte by byte against the texture's own levels.
TEST_F(TextureTest, Compressed24BitImageGivesDxt1WithSevenLevelsAndItsPackedFile) {
  write_tga("road.tga", 256, 256, 24, gradient);
  DebugCapture debug;
  uint32_t average = 0;
  PlatTexture* t = load_texture("road.tga", folder().c_str(), true, &average);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(plat_texture_format(t), PLAT_FORMAT_DXT1);
  EXPECT_EQ(plat_texture_level_count(t), 7);
  // The packing message joins folder and name with a backslash and ends in a newline.
  EXPECT_NE(debug.text().find("Packing Texture: " + folder() + "\\road.tga\n"), std::string::npos);

  std::string ptx = read_file_bytes(dir.file("road.ptx"));
  ASSERT_GE(ptx.size(), 16u);
  // Header word 0 keeps the bit depth in its second byte and 1 in the low byte here: 24 << 8 | 1 =
  // 0x1801.
  EXPECT_EQ(le32(ptx, 0), (24u << 8) | 1u);
  EXPECT_EQ(le32(ptx, 4), 256u);
  EXPECT_EQ(le32(ptx, 8), 256u);
  // Word 12 packs the level count into its low byte and the average colour into its upper 24 bits,
  // the same value load_texture stored in average.
  EXPECT_EQ(le32(ptx, 12) & 0xFF, 7u);
  EXPECT_EQ(le32(ptx, 12) >> 8, average);
  // Levels 256 ... 4: one 8-byte block per 4 x 4 texels, each after its count and a zero word.
  size_t at = 16;
  for (int i = 0, side = 256; i < 7; i++, side /= 2) {
    // One level's compressed size: side 256 gives 64 x 64 blocks of 8 bytes, 32768; side 4 gives a
    // single 8-byte block.
    uint32_t s = uint32_t(side / 4) * uint32_t(side / 4) * 8;
    ASSERT_LE(at + 8, ptx.size());
    EXPECT_EQ(le32(ptx, at), s) << "level " << i;
    EXPECT_EQ(le32(ptx, at + 4), 0u);
    std::vector<uint8_t> bytes = level_bytes(t, i);
    // The level data in the file must equal the locked level exactly.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ptx.substr(at + 8, s)) << "level " << i;
    at += 8 + s;
  }
  // Nothing follows the seventh level: 16 header bytes, seven 8-byte prefixes and the level data
  // make up the whole file.
  EXPECT_EQ(at, ptx.size());

  uint64_t tga_stamp = 0, ptx_stamp = 1;
  ASSERT_TRUE(plat_get_write_time(dir.file("road.tga").c_str(), &tga_stamp));
  ASSERT_TRUE(plat_get_write_time(dir.file("road.ptx").c_str(), &ptx_stamp));
  // The packed file carries the image's write time, not the moment it was written; later loads
  // compare these two stamps.
  EXPECT_EQ(tga_stamp, ptx_stamp);
  plat_texture_release(t);
}

// The first load writes a.ptx; the second finds equal stamps and reads the packed file without
// printing anything.
TEST_F(TextureTest, EqualStampReusesThePackedFileAndATouchedImageIsPackedAgain) {
  write_tga("a.tga", 64, 64, 24, gradient);
  DebugCapture debug;
  PlatTexture* first = load_texture("a.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(first, nullptr);
  debug.clear();

  uint32_t average = 0;
  PlatTexture* again = load_texture("a.tga", folder().c_str(), false, &average);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(debug.text().find("Packing Texture"), std::string::npos);
  // Without compression a 24-bit image is held as X8R8G8B8.
  EXPECT_EQ(plat_texture_format(again), PLAT_FORMAT_X8R8G8B8);
  for (int i = 0; i < plat_texture_level_count(first); i++) EXPECT_EQ(level_bytes(first, i), level_bytes(again, i));

  // Any difference of the stamp packs again, also an older image.
  uint64_t stamp = 0;
  ASSERT_TRUE(plat_get_write_time(dir.file("a.tga").c_str(), &stamp));
  ASSERT_TRUE(plat_set_write_time(dir.file("a.tga").c_str(), stamp - 10000000ull));
  PlatTexture* touched = load_texture("a.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(touched, nullptr);
  EXPECT_NE(debug.text().find("Packing Texture: " + folder() + "\\a.tga\n"), std::string::npos);
  uint64_t ptx_stamp = 0;
  ASSERT_TRUE(plat_get_write_time(dir.file("a.ptx").c_str(), &ptx_stamp));
  // The repacked file takes the image's moved-back time, not the current one.
  EXPECT_EQ(ptx_stamp, stamp - 10000000ull);
  // Three separate loads, each released once.
  plat_texture_release(first);
  plat_texture_release(again);
  plat_texture_release(touched);
}

// A 32-bit image with compression on becomes DXT5; once the image is deleted, load_texture_or_warn
// loads the packed file alone and silently, with the same average and level 0 as the first load.
TEST_F(TextureTest, PackedFileAloneLoadsWhenTheImageIsDeleted) {
  write_tga("sign.tga", 32, 16, 32, gradient);
  uint32_t packed_average = 0, average = 0;
  PlatTexture* t = load_texture("sign.tga", folder().c_str(), true, &packed_average);
  ASSERT_NE(t, nullptr);
  // Only the image is removed; sign.ptx stays.
  std::filesystem::remove(dir.file("sign.tga"));
  DebugCapture debug;
  PlatTexture* u = load_texture_or_warn("sign.tga", folder().c_str(), true, &average);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(average, packed_average);
  EXPECT_EQ(plat_texture_format(u), PLAT_FORMAT_DXT5);
  EXPECT_EQ(debug.text(), "");
  EXPECT_EQ(level_bytes(t, 0), level_bytes(u, 0));
  plat_texture_release(t);
  plat_texture_release(u);

  std::filesystem::remove(dir.file("sign.ptx"));
  // With neither file left, the call returns null and prints a line naming the file without its
  // folder.
  EXPECT_EQ(load_texture_or_warn("sign.tga", folder().c_str(), true, nullptr), nullptr);
  EXPECT_EQ(debug.text(), " Loading \"sign.tga\" failed !\n");
}

// Each case writes bad.tga and expects load_texture to return null and leave no bad.ptx behind.
TEST_F(TextureTest, RefusedImagesGiveNoTextureAndNoPackedFile) {
  struct Case {
    const char* what;
    int width, height, bits;
    int header_byte, value;  // one header byte changed (-1: none)
  };
  const Case cases[] = {
      {"100 x 100", 100, 100, 24, -1, 0},   {"64 x 48", 64, 48, 24, -1, 0},
      {"8 bits", 16, 16, 8, -1, 0},         {"identification field", 16, 16, 24, 0, 4},
      {"colour map", 16, 16, 24, 1, 1},     {"run-length type", 16, 16, 24, 2, 10},
      {"beyond the device", 8192, 1, 24, -1, 0},
  };
  for (const Case& c : cases) {
    // The pixel data is always width x height x 4 bytes of 0x20, at least as much as any depth
    // needs, so a refusal comes from the header or the size and not from a short file.
    std::string file = targa_file(c.width, c.height, c.bits, std::string(size_t(c.width * c.height * 4), '\x20'));
    // Targa header byte 0 is the identification-field length, byte 1 the colour-map type and byte
    // 2 the image type, where 10 selects run-length coding.
    if (c.header_byte >= 0) file[size_t(c.header_byte)] = char(c.value);
    dir.write("bad.tga", file);
    EXPECT_EQ(load_texture("bad.tga", folder().c_str(), false, nullptr), nullptr) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.ptx"))) << c.what;
  }
}

// The second load asks for no compression but finds grass.ptx with the image's stamp and takes it
// as it is, so both textures are DXT1.
TEST_F(TextureTest, SharedPackedFileKeepsTheFormatOfTheFirstLoad) {
  write_tga("grass.tga", 16, 16, 24, gradient);
  PlatTexture* compressed = load_texture("grass.tga", folder().c_str(), true, nullptr);
  PlatTexture* plain = load_texture("grass.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(compressed, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plat_texture_format(compressed), PLAT_FORMAT_DXT1);
  EXPECT_EQ(plat_texture_format(plain), PLAT_FORMAT_DXT1);
  plat_texture_release(compressed);
  plat_texture_release(plain);
}

TEST_F(TextureTest, RowsAreStoredBottomUpAndConvertedPerFormat) {
  // 1 x 2, 32-bit: the file's first row is the image's bottom row.
  dir.write("col.tga", targa_file(1, 2, 32, LeBytes().u32(0x80112233).u32(0x40445566).s));
  PlatTexture* t = load_texture("col.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  // Level 0 holds rows top-down, so the file's second row, 0x40445566, comes first; within a texel
  // the little-endian bytes pass through unchanged.
  EXPECT_EQ(level_bytes(t, 0), (std::vector<uint8_t>{0x66, 0x55, 0x44, 0x40, 0x33, 0x22, 0x11, 0x80}));
  plat_texture_release(t);

  // 16-bit: red 31 (bits 10-14) kept, the unused top bit set for opaque texels.
  dir.write("red.tga", targa_file(2, 1, 16, LeBytes().u16(0x7C00).u16(0x001F).s));
  t = load_texture("red.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(plat_texture_format(t), PLAT_FORMAT_X1R5G5B5);
  // 0x7C00 becomes 0xFC00 and 0x001F becomes 0x801F: the colour bits stay and bit 15 is set.
  EXPECT_EQ(level_bytes(t, 0), (std::vector<uint8_t>{0x00, 0xFC, 0x1F, 0x80}));
  plat_texture_release(t);
}

TEST_F(TextureTest, OpaqueBlackBecomesTransparentInCompressedTextures) {
  // 4 x 4, 24-bit: left half black, right half white -> one DXT1 block in the
  // three-colour mode (first endpoint not above the second), black texels index 3.
  write_tga("key.tga", 4, 4, 24, [](int x, int) { return x < 2 ? 0u : 0xFFFFFFu; });
  PlatTexture* t = load_texture("key.tga", folder().c_str(), true, nullptr);
  ASSERT_NE(t, nullptr);
  std::vector<uint8_t> b = level_bytes(t, 0);
  ASSERT_EQ(b.size(), 8u);
  // The block begins with two 16-bit endpoints in little-endian order; the next four bytes hold 2
  // bits per texel, texel 0 in the lowest bits, in row order.
  uint32_t c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
  EXPECT_LE(c0, c1);
  uint32_t mask = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
  EXPECT_EQ(c1, 0xFFFFu);  // the opaque texels' colour, white
  // Texels in columns 0 and 1 (i % 4 below 2) must carry index 3, the transparent index of the
  // three-colour mode, and no other texel may.
  for (int i = 0; i < 16; i++) EXPECT_EQ(((mask >> (2 * i)) & 3) == 3, (i % 4) < 2) << "texel " << i;
  plat_texture_release(t);
}

// Dropping the last byte leaves the pixel data one byte short; the load fails and no packed file
// is written.
TEST_F(TextureTest, TruncatedImageFailsWithoutAPackedFile) {
  std::string file = targa_file(16, 16, 24, targa_pixels(16, 16, 24, gradient));
  dir.write("short.tga", file.substr(0, file.size() - 1));
  EXPECT_EQ(load_texture("short.tga", folder().c_str(), false, nullptr), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir.file("short.ptx")));
}

// A plain 16 x 16 load provides the packed file; removing the image then leaves nothing to pack
// again from.
TEST_F(TextureTest, DamagedPackedFilesAreRefused) {
  write_tga("p.tga", 16, 16, 24, gradient);
  PlatTexture* t = load_texture("p.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  plat_texture_release(t);
  std::string ptx = read_file_bytes(dir.file("p.ptx"));
  std::filesystem::remove(dir.file("p.tga"));

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string wrong_count = ptx;
  // Byte 16 is the low byte of the first level's size word; adding 4 makes it disagree with the
  // level the header describes.
  wrong_count[16] = char(wrong_count[16] + 4);
  std::string wrong_bits = ptx;
  // Byte 1 is the bit-depth byte of header word 0; 8 bits is refused here as it is for images.
  wrong_bits[1] = 8;
  std::string huge = ptx;
  // Byte 6 is the third byte of the width word at offset 4, so the width becomes at least
  // 0x7F0000.
  huge[6] = char(0x7f);
  const Case cases[] = {{"short", ptx.substr(0, ptx.size() - 1)}, {"header only", ptx.substr(0, 16)},
                        {"level size", wrong_count},              {"bits", wrong_bits},
                        {"width", huge}};
  for (const Case& c : cases) {
    dir.write("p.ptx", c.bytes);
    EXPECT_EQ(load_packed_texture(dir.file("p.ptx").c_str(), nullptr), nullptr) << c.what;
  }
}

// Each damaged form keeps the image's exact stamp, so it must be detected, reported and packed
// again from d.tga, and the rewritten file must be reused by the next load without packing.
TEST_F(TextureTest, DamagedPackedFileWithTheImagesStampIsPackedAgainOnce) {
  write_tga("d.tga", 16, 16, 24, gradient);
  PlatTexture* good = load_texture("d.tga", folder().c_str(), true, nullptr);
  ASSERT_NE(good, nullptr);
  const std::string ptx = read_file_bytes(dir.file("d.ptx"));
  uint64_t stamp = 0;
  ASSERT_TRUE(plat_get_write_time(dir.file("d.tga").c_str(), &stamp));
  std::string bad_bits = ptx;
  bad_bits[1] = 8;
  // Pixels overwritten: the size, the structure and the stamp stay; only the
  // checksum beside the packed file tells.
  std::string pixels = ptx;
  // Offsets 40 to 47 lie inside level 0's data, which starts at 24 after the 16-byte header and
  // the level's count and zero word.
  for (size_t i = 40; i < 48; i++) pixels[i] = char(pixels[i] ^ 0x5A);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"cut short", ptx.substr(0, ptx.size() / 2)}, {"empty", ""}, {"bits", bad_bits},
               {"pixels overwritten", pixels}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("d.ptx", c.bytes);
    // Restamping with the image's time makes the damaged file look up to date, so only the damage
    // checks can send it to be packed again.
    ASSERT_TRUE(plat_set_write_time(dir.file("d.ptx").c_str(), stamp));
    DebugCapture debug;
    PlatTexture* t = load_texture_or_warn("d.tga", folder().c_str(), true, nullptr);
    ASSERT_NE(t, nullptr) << debug.text();
    const std::string path = folder() + "\\d";
    EXPECT_EQ(debug.text(), "Packed texture " + path + ".ptx is damaged, packed again from its source\n" +
                                "Packing Texture: " + path + ".tga\n");
    EXPECT_EQ(level_bytes(t, 0), level_bytes(good, 0));
    plat_texture_release(t);
    // The rewritten file equals the first one byte for byte.
    EXPECT_EQ(read_file_bytes(dir.file("d.ptx")), ptx) << "the packed file is whole again";
    // Whole again: the next load takes it without packing.
    debug.clear();
    t = load_texture("d.tga", folder().c_str(), true, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(debug.text(), "");
    plat_texture_release(t);
  }
  plat_texture_release(good);
}

// The checksum beside a packed file: written with it; a packed file without
// one (an older cache, another program's) is packed again once; a damaged one
// whose image is gone is used as it is, with a line.
TEST_F(TextureTest, TheChecksumBesideAPackedFileIsWrittenAndChecked) {
  write_tga("c.tga", 16, 16, 24, gradient);
  PlatTexture* good = load_texture("c.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(good, nullptr);
  const std::string ptx = read_file_bytes(dir.file("c.ptx"));
  // c.ptx.crc is ten bytes: the CRC-32 of the whole packed file as eight hex digits, then CRLF,
  // checked here against zlib's crc32 of the same bytes.
  const std::string crc = read_file_bytes(dir.file("c.ptx.crc"));
  ASSERT_EQ(crc.size(), 10u);
  EXPECT_EQ(crc.substr(8), "\r\n");
  EXPECT_EQ(std::stoul(crc.substr(0, 8), nullptr, 16), crc32(0L, reinterpret_cast<const Bytef*>(ptx.data()), uInt(ptx.size())));

  // Without the checksum file the packed file is packed again despite its matching stamp, and the
  // checksum file returns with the same text.
  std::filesystem::remove(dir.file("c.ptx.crc"));
  DebugCapture debug;
  PlatTexture* t = load_texture("c.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(debug.text(), "Packing Texture: " + folder() + "\\c.tga\n");
  EXPECT_EQ(read_file_bytes(dir.file("c.ptx.crc")), crc);
  plat_texture_release(t);

  // With the image gone and one pixel byte flipped, the checksum no longer matches and there is
  // nothing to pack from, so the damaged file is loaded anyway with a single line.
  std::filesystem::remove(dir.file("c.tga"));
  std::string pixels = ptx;
  pixels[40] = char(pixels[40] ^ 0x5A);
  dir.write("c.ptx", pixels);
  debug.clear();
  t = load_texture("c.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(debug.text(), "Packed texture " + folder() + "\\c.ptx is damaged, used as it is: its source is missing\n");
  plat_texture_release(t);
  plat_texture_release(good);
}

// ro.ptx holds five bytes of junk, is older than the image and is read-only; the load must still
// replace it with a real packed file stamped like the image.
TEST_F(TextureTest, ReadOnlyStalePackedFileIsRewritten) {
  write_tga("ro.tga", 8, 8, 24, gradient);
  dir.write("ro.ptx", "stale");
  // Written in the same clock tick, the two files can carry the same time,
  // which marks a packed file as up to date: the stale one is a second older.
  uint64_t source = 0;
  ASSERT_TRUE(plat_get_write_time(dir.file("ro.tga").c_str(), &source));
  ASSERT_TRUE(plat_set_write_time(dir.file("ro.ptx").c_str(), source - 10000000));
  ASSERT_TRUE(plat_set_read_only(dir.file("ro.ptx").c_str(), true));
  PlatTexture* t = load_texture("ro.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  plat_texture_release(t);
  // More than the 16-byte header means real level data was written.
  EXPECT_GT(read_file_bytes(dir.file("ro.ptx")).size(), 16u);
  uint64_t a = 0, b = 1;
  plat_get_write_time(dir.file("ro.tga").c_str(), &a);
  plat_get_write_time(dir.file("ro.ptx").c_str(), &b);
  EXPECT_EQ(a, b);
}

// load_texture hands back one reference; release_texture drops one and nulls the caller's pointer,
// leaving the reference taken by add_ref.
TEST_F(TextureTest, TexturesAreReferenceCounted) {
  write_tga("r.tga", 4, 4, 24, gradient);
  PlatTexture* t = load_texture("r.tga", folder().c_str(), false, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(plat_texture_ref_count(t), 1);
  plat_texture_add_ref(t);
  PlatTexture* holder = t;
  release_texture(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(plat_texture_ref_count(t), 1);
  plat_texture_release(t);
}

TEST(TextureImage, AverageColourIsTheIntegerMeanPerChannel) {
  // 24-bit (as 32-bit with alpha 0): blue 10, 11, 12, 14 -> 11; green 21; red 31.
  uint8_t px32[16] = {10, 20, 30, 0, 11, 21, 31, 0, 12, 22, 32, 0, 14, 24, 34, 0};
  TargaImage a = {2, 2, 24, px32};
  // 0x1F150B: red 127 / 4 = 31, green 87 / 4 = 21, blue 47 / 4 = 11, remainders dropped.
  EXPECT_EQ(targa_average_colour(a), 0x1F150Bu);
  // 16-bit: channel sums times 8 before the division. Red 31 + 0 -> 248 / 2 = 124;
  // green 1 + 0 -> 8 / 2 = 4; blue 3 + 2 -> 40 / 2 = 20.
  uint16_t p0 = uint16_t(31 << 10 | 1 << 5 | 3), p1 = 2;
  uint8_t px16[4] = {uint8_t(p0), uint8_t(p0 >> 8), uint8_t(p1), uint8_t(p1 >> 8)};
  TargaImage b = {2, 1, 16, px16};
  EXPECT_EQ(targa_average_colour(b), (124u << 16) | (4u << 8) | 20u);
}

TEST(TextureImage, BoxFilterRounding) {
  // 16-bit: red and green (sum + 2) / 4, blue sum / 4.
  struct Case {
    uint32_t r[4], g[4], b[4];
    uint32_t r_out, g_out, b_out;
  };
  // Row 3: red 123 + 2 = 125 gives 31, green 9 + 2 = 11 gives 2, blue 123 gives 30; row 4: red 2 +
  // 2 gives 1, green 21 + 2 = 23 gives 5, blue 11 gives 2.
  const Case cases[] = {
      {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, 0, 0, 0},
      {{2, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}, 1, 1, 0},
      {{31, 31, 31, 30}, {3, 3, 3, 0}, {31, 31, 31, 30}, 31, 2, 30},
      {{1, 1, 0, 0}, {5, 5, 5, 6}, {3, 3, 3, 2}, 1, 5, 2},
  };
  for (const Case& c : cases) {
    uint8_t px[8];
    // 2 x 2 image, pixels in row order.
    for (int i = 0; i < 4; i++) {
      uint16_t v = uint16_t(c.r[i] << 10 | c.g[i] << 5 | c.b[i]);
      px[i * 2] = uint8_t(v);
      px[i * 2 + 1] = uint8_t(v >> 8);
    }
    TargaImage img = {2, 2, 16, px};
    // Shrinking halves both sides in place, writing the 1 x 1 result over the first texel of the
    // same buffer.
    targa_shrink(&img);
    EXPECT_EQ(img.width, 1);
    EXPECT_EQ(img.height, 1);
    uint32_t out = uint32_t(px[0]) | uint32_t(px[1]) << 8;
    EXPECT_EQ((out >> 10) & 31, c.r_out);
    EXPECT_EQ((out >> 5) & 31, c.g_out);
    EXPECT_EQ(out & 31, c.b_out);
  }
  // 32-bit: blue truncated, green, red and alpha + 2 before / 4.
  uint8_t px32[16] = {2, 2, 2, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // Sums over the four texels: blue 3 gives 0, green 2 + 2 = 4 gives 1, red 2 + 2 = 4 gives 1,
  // alpha 3 + 2 = 5 gives 1.
  TargaImage img = {2, 2, 32, px32};
  targa_shrink(&img);
  EXPECT_EQ(px32[0], 0);
  EXPECT_EQ(px32[1], 1);
  EXPECT_EQ(px32[2], 1);
  EXPECT_EQ(px32[3], 1);
}
