// The sample world's files as files: everything the issue lists is there, two
// runs give the same bytes, the settings hold what a lane-change drive needs,
// the font atlases keep their glyphs in the cells the screen text reads, the
// sounds are the mixer's format, and meshes face outwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/plat_files.h"
#include "platform/plat_ini.h"
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/car_meshes.h"
#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/objects.h"
#include "tools/worldgen/cars.h"
#include "world_support.h"

using namespace worldgen;

namespace {

// Reads four bytes at offset at as a little-endian number: the loop starts at the highest byte so
// it ends in the top bits, e.g. bytes 22 56 00 00 give 0x5622 = 22050; at + 3 must lie inside s.
uint32_t u32_at(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; b--) v = (v << 8) | uint8_t(s[at + size_t(b)]);
  return v;
}
// Little-endian two-byte read; casting each char to uint8_t keeps bytes of 128 and above from
// sign-extending, e.g. bytes 00 02 give 512.
uint16_t u16_at(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

TEST(SampleWorld, HasEveryFile) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  // Prints the file count and generation time to the test output without checking them.
  printf("sample world: %zu files in %.2f s\n", w.out.files.size(), w.seconds);
  const char* expected[] = {
      "Config.ini", "Strecken.ini", "SpeedProfile.txt", "SpurProfile.txt", "SchildTypen.ini",
      "stdstuff\\Font1.tga", "stdstuff\\Font1_big.tga", "stdstuff\\Tacho1.tga", "stdstuff\\sun1.tga",
      "stdstuff\\skid1.tga", "stdstuff\\particle1.tga", "stdstuff\\Pfeile.tga", "stdstuff\\pylon.mox",
      "stdstuff\\Ql_schild_empty.mox", "stdstuff\\cpit\\cpit.mox", "stdstuff\\warning.wav", "stdstuff\\skid_small.wav",
      "stdstuff\\bum3_a.wav", "stdstuff\\bum4_a.wav", "stdstuff\\bum5_a.wav", "stdstuff\\bum6_a.wav",
      "stdstuff\\bum7_a.wav", "stdstuff\\bum8_a.wav", "Autos\\kzl\\kzl.txt", "Autos\\kzl\\kzl.mox", "Autos\\kzl\\kzl.MTL",
      "Autos\\kzl\\kzlrad_vl.mox", "Autos\\kzl\\kzlrad_vr.mox", "Autos\\kzl\\kzlrad_hl.mox", "Autos\\kzl\\kzlrad_hr.mox",
      "Autos\\kzl\\Textures\\shdw.tga", "Autos\\kzl\\SndMix\\leer.wav", "Autos\\kzl\\SndMix\\low.wav",
      "Autos\\kzl\\SndMix\\mid.wav", "Autos\\kzl\\SndMix\\high.wav", "Autos\\kzl\\motor.wav", "Autos\\vtr\\vtr.txt",
      "Scenarios\\Vexar\\Vexar.lvl", "Scenarios\\Vexar\\Vexar.vtx", "Scenarios\\Vexar\\Vexar.idx",
      "Scenarios\\Vexar\\Vexar.qad", "Scenarios\\Vexar\\Tracks\\Vexar_01.trk", "Scenarios\\Vexar\\Extra\\ShdwMap.smp",
      "Scenarios\\Vexar\\Extra\\clouds1.tga", "Scenarios\\Vexar\\extra\\envmap.tga",
      "Scenarios\\Vexar\\Textures\\asphalt.tga", "Scenarios\\Vexar\\Objects\\Ql_schild_3.mox",
      "Scenarios\\Vexar\\Objects\\tree_oak.mox",
  };
  // The paths use the world's backslash form and are checked through w.has.
  for (const char* p : expected) EXPECT_TRUE(w.has(p)) << p;
  int64_t total = 0;
  for (const WrittenFile& f : w.out.files) total += f.size;
  // 16 << 20 is 16 MiB, the bound on the summed sizes of all written files.
  EXPECT_LT(total, 16 << 20) << "the sample world stays modest in size";
}

TEST(SampleWorld, TwoRunsGiveTheSameBytes) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  TempDir again;
  WorldOutput out;
  WorldSummary sum;
  std::string error;
  // Generates the same description again into a fresh directory; file lists must match in count,
  // order and path.
  ASSERT_TRUE(generate_world(w.desc, again.file("world"), &out, &sum, &error)) << error;
  ASSERT_EQ(out.files.size(), w.out.files.size());
  for (size_t i = 0; i < out.files.size(); i++) {
    EXPECT_EQ(out.files[i].path, w.out.files[i].path);
    std::string path = out.files[i].path;
    // The second run's files are read through plat_resolve_path, the first run's through w.host.
    std::string a = read_file_bytes(plat_resolve_path((again.file("world") + "/" + path).c_str()));
    std::string b = read_file_bytes(w.host(path));
    // Both reads must also be non-empty, so two missing files cannot pass as equal bytes.
    EXPECT_TRUE(a == b && !a.empty()) << out.files[i].path;
  }
}

TEST(SampleWorld, SettingsForALaneChangeDrive) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  std::string config = w.host("Config.ini"), strecken = w.host("Strecken.ini"), schild = w.host("SchildTypen.ini");
  // The config file must use CRLF line ends.
  EXPECT_NE(read_file_bytes(config).find("\r\n"), std::string::npos);
  EXPECT_EQ(plat_ini_get_int("Resolution", "Xres", 0, config.c_str()), 800);
  EXPECT_EQ(plat_ini_get_int("Resolution", "Yres", 0, config.c_str()), 600);
  EXPECT_EQ(plat_ini_get_int("MaxSpeed", "Value", 0, config.c_str()), 60);
  // Defaults of -1 here make a missing key fail the check, since the expected value is 0.
  EXPECT_EQ(plat_ini_get_int("Signs", "FuehrAuto", -1, config.c_str()), 0);
  EXPECT_EQ(plat_ini_get_int("Logging", "Port", -1, config.c_str()), 0);
  EXPECT_EQ(plat_ini_get_int("Display", "Tacho", -1, config.c_str()), 1);
  char text[80];
  const char* keys[][2] = {{"Signs", "AutoDist"}, {"Signs", "ViewDist"}, {"Lenkung", "Ratio"}, {"Lenkung", "Progr"},
                           {"WarnSound", "MaxValueX"}, {"WarnSound", "Volume"}, {"Logging", "IP"}};
  // Each key must give a positive count; the empty default makes a missing key fail this check.
  for (auto& k : keys) EXPECT_GT(plat_ini_get_string(k[0], k[1], "", text, sizeof text, config.c_str()), 0u) << k[1];
  plat_ini_get_string("Signs", "ViewDist", "", text, sizeof text, config.c_str());
  EXPECT_STREQ(text, "50.0");
  // Every section start is written; the unused ones lie beyond the track.
  for (int k = 1; k <= 10; k++) {
    // Ten section keys are read with a default of -1; the first four must match the designed
    // section starts within 0.5 m, and keys 5 to 10 must lie past the track's length.
    int start = plat_ini_get_int("Abschnitte", ("Strecke" + std::to_string(k)).c_str(), -1, strecken.c_str());
    if (k <= 4) EXPECT_NEAR(start, w.design.sections[size_t(k - 1)], 0.5);
    else EXPECT_GT(start, w.design.length);
  }
  for (int lane = 1; lane <= 5; lane++) {
    std::string type = "Ql_schild_" + std::to_string(lane);
    // Sign type Ql_schild_N must name lane N and be visible (1); the info sign needs a nonzero
    // lane and Sichtbar -1.
    EXPECT_EQ(plat_ini_get_int("SchildSpur", type.c_str(), 0, schild.c_str()), lane);
    EXPECT_EQ(plat_ini_get_int("Sichtbar", type.c_str(), 0, schild.c_str()), 1);
  }
  EXPECT_NE(plat_ini_get_int("SchildSpur", "Ql_schild_info", 0, schild.c_str()), 0);
  EXPECT_EQ(plat_ini_get_int("Sichtbar", "Ql_schild_info", 0, schild.c_str()), -1);
  // Lead car: 60 km/h, and a lane change before every lane sign.
  EXPECT_EQ(read_file_bytes(w.host("SpeedProfile.txt")), "0,60\r\n");
  std::string lanes = read_file_bytes(w.host("SpurProfile.txt"));
  int lines = 0;
  // Counts newline characters, so a last line without one is not counted.
  for (char c : lanes) lines += c == '\n';
  EXPECT_EQ(lines, 11);
}

// Alpha of texel (x, y from the top) of a 32-bit Targa file (bottom row first).
int tga_alpha(const std::string& t, int x, int y) {
  // Width and height sit at header bytes 12 and 14 and texels start after the 18-byte header, 4
  // bytes each with alpha last; rows are stored bottom first, so for a 512 x 64 atlas texel (0, 0)
  // is row 63, at byte 18 + 63 * 512 * 4 + 3.
  int w = u16_at(t, 12), h = u16_at(t, 14);
  return uint8_t(t[18 + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4 + 3]);
}

TEST(SampleWorld, FontAtlasesUseTheScreenTextCells) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  std::string small = read_file_bytes(w.host("stdstuff/Font1.tga"));
  // The small atlas must be 512 x 64 at 32 bits per texel (header byte 16).
  ASSERT_EQ(u16_at(small, 12), 512);
  ASSERT_EQ(u16_at(small, 14), 64);
  ASSERT_EQ(uint8_t(small[16]), 32);
  // Every glyph but the blank has texels in rows 1 ... 28 of its own cell,
  // and none outside, and none in its cell's first column (the gap).
  for (int ch = 32; ch <= 95; ch++) {
    // Character ch owns the 8-texel column strip from (ch - 32) * 8, so codes 32 to 95 fill the
    // 512 texel width; e.g. 'A' (65) owns x 264 to 271.
    int inside = 0;
    for (int y = 0; y < 64; y++) {
      for (int x = (ch - 32) * 8; x < (ch - 32) * 8 + 8; x++) {
        int a = tga_alpha(small, x, y);
        bool cell = y >= 1 && y <= 28 && x % 8 != 0;
        // Inside the cell, texels with alpha 128 or more are counted; every texel outside must
        // have alpha exactly 0.
        if (cell) inside += a >= 128;
        else EXPECT_EQ(a, 0) << "code " << ch << " at " << x << "," << y;
      }
    }
    // The blank must stay empty; any other glyph needs more than three solid texels.
    if (ch == ' ') EXPECT_EQ(inside, 0);
    else EXPECT_GT(inside, 3) << "code " << ch;
  }
  std::string big = read_file_bytes(w.host("stdstuff/Font1_big.tga"));
  ASSERT_EQ(u16_at(big, 12), 256);
  // The big atlas holds twelve 19-texel cells from x = 0 up to 228, inside its 256 width; ink may
  // appear only in rows 61 to 86 and not in a cell's first column.
  for (int k = 0; k < 12; k++) {
    int inside = 0;
    for (int y = 0; y < 256; y++) {
      for (int x = k * 19; x < k * 19 + 19; x++) {
        int a = tga_alpha(big, x, y);
        if (y >= 61 && y <= 86 && x > k * 19) inside += a > 128;
        else EXPECT_EQ(a, 0) << "digit " << k << " at " << x << "," << y;
      }
    }
    // Here a texel counts only with alpha strictly above 128, and each cell needs more than 20.
    EXPECT_GT(inside, 20) << "digit " << k;
  }
}

struct Wave {
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};
// Parses only the plain 44-byte header layout; any other chunk order or a short file returns an
// all-zero Wave, which then fails the format checks.
Wave read_wave(const std::string& bytes) {
  Wave w;
  // std::string::compare returns nonzero on a mismatch, so any wrong tag takes the early return.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") || bytes.compare(36, 4, "data"))
    return w;
  // Channels at byte 22, rate at 24, bits per sample at 34, data length at 40.
  w.channels = u16_at(bytes, 22);
  w.rate = u32_at(bytes, 24);
  w.bits = u16_at(bytes, 34);
  uint32_t n = u32_at(bytes, 40);
  // Reads 16-bit samples from byte 44 until the declared data length or the file's end, whichever
  // comes first; a lone trailing byte is skipped.
  for (size_t i = 44; i + 1 < 44 + size_t(n) && i + 1 < bytes.size(); i += 2) w.samples.push_back(int16_t(u16_at(bytes, i)));
  return w;
}

TEST(SampleWorld, SoundsAreSixteenBitMonoAt22050) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  size_t engine_frames = 0;
  for (const WrittenFile& f : w.out.files) {
    // Skips every written file whose path does not end in .wav.
    if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".wav")) continue;
    std::string path = f.path;
    // Backslashes become slashes both for w.host and for the substring checks below.
    for (char& c : path) c = c == '\\' ? '/' : c;
    Wave wav = read_wave(read_file_bytes(w.host(path)));
    EXPECT_EQ(wav.channels, 1) << f.path;
    EXPECT_EQ(wav.bits, 16) << f.path;
    EXPECT_EQ(wav.rate, 22050u) << f.path;
    // More than 1000 samples is about 45 ms at 22050 per second.
    ASSERT_GT(wav.samples.size(), 1000u) << f.path;
    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << f.path << " is audible";
    // The engine sample set: four files of one length (the mixer crossfades
    // them frame by frame).
    if (path.find("/SndMix/") != std::string::npos && path.find("Autos/kzl/") == 0) {
      // The first engine file sets the length every later engine file must share.
      if (engine_frames == 0) engine_frames = wav.samples.size();
      EXPECT_EQ(wav.samples.size(), engine_frames) << f.path;
    }
    // Loops end close to where they begin (no click at the loop point).
    bool loop = path.find("SndMix") != std::string::npos || path.find("motor") != std::string::npos ||
                path.find("warning") != std::string::npos || path.find("skid") != std::string::npos;
    // For looped sounds the first and last samples must differ by less than 3000.
    if (loop) { EXPECT_LT(std::abs(int(wav.samples.front()) - int(wav.samples.back())), 3000) << f.path; }
  }
  // Shows at least one engine file was found, so the shared-length check ran.
  EXPECT_GT(engine_frames, 0u);
}

// Every triangle of a closed mesh faces the way its vertex normals point.
void expect_faces_outward(const MeshBuilder& mb, const char* what) {
  // Walks each index list in groups of three, ignoring a leftover index or two at its end.
  int wrong = 0, total = 0;
  for (const auto& tris : mb.triangles) {
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      const MeshVertex *a = &mb.vertices[tris[i]], *b = &mb.vertices[tris[i + 1]], *c = &mb.vertices[tris[i + 2]];
      Vec3 pa{a->pos[0], a->pos[1], a->pos[2]}, pb{b->pos[0], b->pos[1], b->pos[2]}, pc{c->pos[0], c->pos[1], c->pos[2]};
      Vec3 n{a->normal[0] + b->normal[0] + c->normal[0], a->normal[1] + b->normal[1] + c->normal[1],
             a->normal[2] + b->normal[2] + c->normal[2]};
      // The winding gives the face normal through cross(b - a, c - a); it must point the same way
      // as the summed vertex normals, and a zero dot, from an edge-on or degenerate triangle, also
      // counts as wrong.
      wrong += dot(cross(pb - pa, pc - pa), n) <= 0;
      total++;
    }
  }
  // A mesh with no triangles would pass with zero wrong, so at least one is required.
  EXPECT_GT(total, 0) << what;
  EXPECT_EQ(wrong, 0) << what;
}

TEST(Meshes, TrianglesFaceOutwards) {
  PanelFace faces[5] = {FACE_CROSS, FACE_ARROW, FACE_BLANK, FACE_NOTICE, FACE_CROSS};
  expect_faces_outward(gantry_mesh(faces, 6.4), "gantry");
  for (int k = 0; k < TREE_KINDS; k++) expect_faces_outward(tree_mesh(TreeKind(k)), TreeNames[k]);
  for (int k = 0; k < HOUSE_KINDS; k++) expect_faces_outward(house_mesh(HouseKind(k)), HouseNames[k]);
  CarDesign car = kzl_design();
  expect_faces_outward(car_body_mesh(car), "car body");
  expect_faces_outward(car_wheel_mesh(car, true), "left wheel");
  expect_faces_outward(car_wheel_mesh(car, false), "right wheel");
  // A lathe from a three-point profile and a box share one builder and one material, and are
  // checked together.
  MeshBuilder lathe;
  int m = lathe.add_material(MaterialSpec());
  add_lathe(&lathe, m, {{2, 0}, {1, 5}, {0, 6}}, 10, {0, 0, 0});
  add_box(&lathe, m, {-1, -1, -1}, {1, 1, 1});
  expect_faces_outward(lathe, "lathe and box");
}

// A billboard faces the camera it is turned towards: the -z side.
TEST(Meshes, BillboardFacesMinusZ) {
  // Takes the first triangle of the oak mesh; with the same winding rule as above its face normal
  // must have negative z.
  MeshBuilder t = tree_mesh(TREE_OAK);
  const auto& tri = t.triangles[0];
  Vec3 p[3];
  for (int k = 0; k < 3; k++) p[k] = {t.vertices[tri[size_t(k)]].pos[0], t.vertices[tri[size_t(k)]].pos[1], t.vertices[tri[size_t(k)]].pos[2]};
  EXPECT_LT(cross(p[1] - p[0], p[2] - p[0]).z, 0);
}

}  // namespace
