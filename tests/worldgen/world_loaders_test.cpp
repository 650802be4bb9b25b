// The sample world read back with the project's own loaders: the car files,
// every mesh and texture, the scenario; then the track's computed curve radii
// and positions against the designed centre line, the pylon rows of the
// signs, and the shadow map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "cars/car_spec.h"
#include "graphics/mesh.h"
#include "graphics/scenario.h"
#include "graphics/shadow_map.h"
#include "graphics/texture.h"
#include "track/track.h"
#include "track/track_curves.h"
#include "track/track_lookup.h"
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/cars.h"
#include "tools/worldgen/settings_files.h"
#include "vehicle/car_state.h"
#include "common/vecmath.h"
#include "world_support.h"

using namespace worldgen;

namespace {

// Compares the last strlen(tail) characters; a tail longer than the string fails the size check
// before compare can run.
bool ends_with(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Reads both generated car files through read_car_spec from inside the world folder (no graphics
// device), then checks the figures shared by both cars and the ones that set them apart.
TEST(SampleWorldLoads, CarFilesRead) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root, false);
  CarSpec kzl{}, vtr{};
  ASSERT_TRUE(read_car_spec("kzl", &kzl));
  ASSERT_TRUE(read_car_spec("vtr", &vtr));
  for (const CarSpec* c : {&kzl, &vtr}) {
    EXPECT_GT(c->Masse, 1200);
    EXPECT_LT(c->Masse, 1500);
    float peak = 0;
    // Peak torque is the largest NmKurve entry times NMFaktFun taken as a hundredth; it must come
    // out within 15 of 205.
    for (float t : c->NmKurve) peak = std::max(peak, t * c->NMFaktFun * 0.01f);
    EXPECT_NEAR(peak, 205, 15) << c->Name;
    EXPECT_EQ(c->GangZahl, 5);
    EXPECT_GE(c->GewichtV, 45);
    EXPECT_LE(c->GewichtV, 60);
    EXPECT_EQ(c->BremsLichtMat[0], BrakeLightMaterials[0]);
    EXPECT_EQ(c->BremsLichtMat[1], BrakeLightMaterials[1]);
    EXPECT_EQ(c->BremsLichtMat[2], -1);
    // Gear ratios fall from first to fifth.
    for (int g = 3; g <= 6; g++) EXPECT_LT(c->Gang2[g], c->Gang2[g - 1]);
  }
  EXPECT_STREQ(kzl.Title, "KZL 1.8");
  EXPECT_STREQ(kzl.RadModell, "kzlrad");
  EXPECT_EQ(kzl.Klasse, vtr.Klasse) << "the lead car is drawn from the driver's class";
  EXPECT_NE(kzl.Masse, vtr.Masse);
  EXPECT_NE(kzl.Antrieb, vtr.Antrieb);
}

// The generated file is exactly what the simulator writes back after reading it.
TEST(SampleWorldLoads, CarFileIsInTheWritersForm) {
  // Each design gets its own TempDir, so the two round trips cannot see each other's files.
  for (const CarDesign& design : {kzl_design(), vtr_design()}) {
    TempDir dir;
    WorldOutput out;
    ASSERT_TRUE(out_open(&out, dir.file("w")));
    ASSERT_TRUE(out_write_text(&out, "Autos\\" + design.name + "\\" + design.name + ".txt", car_file_text(design)));
    std::string path = dir.file("w/Autos/" + design.name + "/" + design.name + ".txt");
    std::string written = read_file_bytes(path);
    InWorld in(dir.file("w"), false);
    CarSpec spec{};
    ASSERT_TRUE(read_car_spec(design.name.c_str(), &spec));
    CarState car{};
    car.spec = &spec;
    // write_car_spec goes through the CarState that points at the spec just read; the file must be
    // byte for byte what the generator wrote.
    write_car_spec(&car);
    EXPECT_EQ(read_file_bytes(path), written) << design.name;
  }
}

// Texture folder of a mesh, as the programs pass it.
std::string texture_folder(const std::string& mesh) {
  // The cockpit prefix is tested before the wider stdstuff prefix, which would otherwise catch it.
  // For "Autos\\kzl\\kzl.mox" the result is "Autos\\kzl\\Textures"; a path with no backslash keeps
  // its whole name before "\\Textures".
  if (mesh.rfind("stdstuff\\cpit\\", 0) == 0) return "stdstuff\\cpit\\Textures";
  if (mesh.rfind("stdstuff\\", 0) == 0) return "stdstuff\\textures";
  size_t slash = mesh.rfind('\\');
  return mesh.substr(0, slash) + "\\Textures";
}

TEST(SampleWorldLoads, EveryMeshLoads) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root);
  ASSERT_TRUE(in.device);
  std::vector<int32_t> handles;
  for (const WrittenFile& f : w.out.files) {
    // Only the written .mox files are loaded, each with the texture folder its path maps to.
    if (!ends_with(f.path, ".mox")) continue;
    int32_t h = load_mesh(f.path.c_str(), texture_folder(f.path).c_str());
    EXPECT_GE(h, 0) << f.path;
    // A failed load has already been reported, so it is skipped rather than dereferenced.
    if (h < 0) continue;
    handles.push_back(h);
    const Mesh* m = mesh_at(h);
    EXPECT_GT(m->triangle_count, 0) << f.path;
    // Textured materials got their texture; the material file set the classes.
    for (int32_t i = 0; i < m->material_count; i++) {
      const MeshMaterial& mat = m->materials[i];
      if (mat.tex[0].name[0]) {
        EXPECT_NE(mat.tex[0].texture, nullptr) << f.path << " " << mat.tex[0].name;
        EXPECT_EQ(mat.TexScale[0], 1.0f);
      }
    }
    if (f.path == "Autos\\kzl\\kzl.mox") {
      ASSERT_GE(m->material_count, 5);
      // The material index is one below the number in BrakeLightMaterials.
      EXPECT_EQ(m->materials[BrakeLightMaterials[0] - 1].Ambient, 0u) << "brake lamps are dark until lit";
      EXPECT_EQ(m->materials[1].MatClass[2], 1) << "glass is blended";
      // Mesh extents are in tenths of a metre, so 17.6 units is 1.76 m.
      EXPECT_NEAR(m->box_max[0] - m->box_min[0], 17.6, 0.5) << "a car 1.76 m wide";
      EXPECT_NEAR(m->box_max[2] - m->box_min[2], 45, 0.5) << "and 4.5 m long";
    }
    if (ends_with(f.path, "kzlrad_vl.mox")) { EXPECT_NEAR(m->box_max[0], 1.0, 0.01) << "tyre half width"; }
  }
  // 25 = 3 + 2 cars x 5 + 12.
  EXPECT_EQ(handles.size(), 25u) << "3 standard meshes, 5 per car, 12 object types";
  // Handles are freed before the log is read, so failures logged while freeing are caught too.
  for (int32_t h : handles) free_mesh(h);
  EXPECT_EQ(in.log().find("failed"), std::string::npos) << in.log();
}

TEST(SampleWorldLoads, EveryTextureLoads) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root);
  ASSERT_TRUE(in.device) << "init_graphics loads the standard textures";
  // The flags the programs load each kind with.
  const std::map<std::string, bool> std_compressed = {{"sun1.tga", false}, {"Font1.tga", false}, {"Font1_big.tga", true},
                                                      {"skid1.tga", false}, {"particle1.tga", false},
                                                      {"Pfeile.tga", true}, {"Tacho1.tga", false}};
  int loaded = 0;
  for (const WrittenFile& f : w.out.files) {
    // envmap.tga is left out here because it is checked raw below.
    if (!ends_with(f.path, ".tga") || ends_with(f.path, "envmap.tga")) continue;
    std::string name = f.path.substr(f.path.rfind('\\') + 1);
    // Scenario textures load compressed, and stdstuff files in the table take their listed flag.
    // Every other file, including stdstuff files missing from the table, loads uncompressed.
    bool compressed = f.path.rfind("Scenarios\\Vexar\\Textures\\", 0) == 0;
    if (f.path.rfind("stdstuff\\", 0) == 0 && std_compressed.count(name)) compressed = std_compressed.at(name);
    uint32_t average = 0;
    PlatTexture* t = load_texture(f.path.c_str(), nullptr, compressed, &average);
    EXPECT_NE(t, nullptr) << f.path;
    loaded += t != nullptr;
    release_texture(&t);
  }
  EXPECT_GE(loaded, 30);
  EXPECT_EQ(in.log().find("failed"), std::string::npos) << in.log();
  // The panorama is read raw: 256 x 256, 24 bits.
  std::string env = read_file_bytes(w.host("Scenarios/Vexar/extra/envmap.tga"));
  // 18 bytes of TGA header plus 256 x 256 x 3 bytes of pixels.
  EXPECT_EQ(env.size(), 18u + 196608u);
}

TEST(SampleWorldLoads, ScenarioLoads) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root);
  ASSERT_TRUE(in.device);
  ASSERT_TRUE(load_scenario("Vexar", 0));
  EXPECT_EQ(in.log().find("failed"), std::string::npos) << in.log();
  // The design measures in metres and the loaded track in tenths, hence the factor 10 on the
  // length.
  EXPECT_EQ(TrackPointCount, int(w.design.point_s.size()));
  EXPECT_TRUE(TrackClosed);
  EXPECT_NEAR(TrackLength, w.design.point_s.back() * 10, 0.5);
  EXPECT_EQ(Ground.quad_count, w.summary.quads);
  EXPECT_EQ(Ground.world_index_count, w.summary.triangles * 3);
  EXPECT_EQ(World.texture_count, 4);
  EXPECT_EQ(Ground.surface_type_count, 3);
  EXPECT_EQ(Ground.surface_types[Ground.texture_surface[0]].marks, 1) << "asphalt takes tyre marks";
  EXPECT_LT(Ground.surface_types[Ground.texture_surface[1]].grip_front, 100) << "grass holds less";
  EXPECT_GT(Ground.surface_types[Ground.texture_surface[1]].dust, 0) << "and throws dust";
  EXPECT_NE(LoadedShadowMap, nullptr);
  EXPECT_NE(World.cloud_texture, nullptr);
  for (int32_t i = 0; i < World.object_type_count; i++)
    EXPECT_GE(World.object_types[i].mesh, 0) << World.object_types[i].name;
  int billboards = 0;
  // A placed object counts as a billboard when its range holds at least one triangle; there must
  // be exactly one per generated tree.
  for (int32_t i = 0; i < World.placed_object_count; i++) billboards += World.billboard_ranges[i].tri_count > 0;
  EXPECT_EQ(billboards, w.summary.trees);
  // The ground faces up everywhere, and the road is drawn by the reflecting path.
  int down = 0;
  // Any triangle whose normal has a y part of 0.5 or less counts as not facing up.
  for (int32_t t = 0; t < Ground.tri_normal_count; t++) down += Ground.tri_normals[t][1] <= 0.5f;
  EXPECT_EQ(down, 0);
  int road_quads = 0;
  for (int32_t q = 0; q < Ground.quad_count; q++) road_quads += quad_shader_type(Ground.quads[q]) == 3;
  EXPECT_GT(road_quads, 20);
}

// Cursor of a fresh track lookup at point 0.
TrackCursor cursor_at(int32_t index) {
  // Value initialisation zeroes every other field, so each lookup starts from a clean cursor at
  // the given point.
  TrackCursor c{};
  c.index = index;
  return c;
}

TEST(SampleWorldTrack, CurveRadiiMatchTheDesign) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root, false);
  const float pos[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_TRUE(load_track_file("Scenarios\\Vexar\\Tracks\\Vexar_01.trk", pos, orient));
  compute_track_curves();
  int compared = 0, straight = 0;
  for (int32_t i = 0; i < TrackPointCount; i++) {
    double s = w.design.point_s[size_t(i)];
    // Only points at least 20 m from a curvature transition are compared with the design.
    if (distance_from_transition(w.design, s) < 20) continue;
    double k = design_at(w.design, s).curvature;
    float r = TrackPoints[i].curve_radius;
    if (k == 0) {
      EXPECT_EQ(r, 0.0f) << "straight at " << s << " m";
      straight++;
    } else {
      // The tolerance is 5% of the radius: a curvature of 0.01 allows 100 ± 5. The signed radius
      // must also take the sign of the curvature.
      EXPECT_NEAR(r, 1 / k, 0.05 / std::fabs(k)) << "at " << s << " m";
      compared++;
    }
  }
  EXPECT_GT(compared, 150);
  EXPECT_GT(straight, 400);
  release_track();
}

TEST(SampleWorldTrack, LookupAlongTheCentreLine) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root, false);
  const float pos[3] = {0, 0, 0}, orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  ASSERT_TRUE(load_track_file("Scenarios\\Vexar\\Tracks\\Vexar_01.trk", pos, orient));
  TrackCursor c = cursor_at(0);
  double worst_lateral = 0, worst_share = 0;
  // Up to the last point; beyond it the loop's closing segment reports the
  // last point's distance.
  for (double s = 0.5; s < w.design.point_s.back(); s += 0.7) {
    CurvePoint p = design_at(w.design, s);
    locate_on_track(&c, float(p.x * 10), 0, float(p.z * 10));
    worst_lateral = std::max(worst_lateral, std::fabs(c.lateral * 0.1));
    // The distance error is taken relative to s, and s is never below 0.5, so there is no division
    // by zero.
    worst_share = std::max(worst_share, std::fabs(c.track_dist * 0.1 - s) / s);
  }
  EXPECT_LT(worst_lateral, 0.05);
  EXPECT_LT(worst_share, 0.005);
  // Beside the centre line the lateral offset is signed: right is positive.
  CurvePoint p = design_at(w.design, 100);
  c = cursor_at(0);
  // The offset (cos h, -sin h) x 4.8 m points to the right of the heading, so the expected lateral
  // offset is +48 units.
  locate_on_track(&c, float((p.x + 4.8 * std::cos(p.heading)) * 10), 0, float((p.z - 4.8 * std::sin(p.heading)) * 10));
  EXPECT_NEAR(c.lateral, 48, 0.5);
  release_track();
}

// The sign pass's pylon row for a placed sign: 15 cones 8 units apart along
// the blended road frame at the sign's track position, leaving out the three
// of the sign's lane.
TEST(SampleWorldTrack, PylonRowsSpanTheRoadAndOpenTheSignsLane) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root);
  ASSERT_TRUE(in.device);
  ASSERT_TRUE(load_scenario("Vexar", 0));
  // Half the road width in track units, the bound for every pylon place.
  double road_half = w.desc.road_width / 2 * 10;
  std::map<double, int> designed;  // track distance (units) -> lane
  // Keys are rounded to whole units to match the rounded track_dist of placed objects; two signs
  // within half a unit of each other would share one key.
  for (const PlacedSign& g : w.design.signs) designed[std::round(g.s * 10)] = g.lane;
  int rows = 0, notices = 0;
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    const PlacedObject& o = World.placed_objects[j];
    const ObjectType& t = World.object_types[o.type];
    // Objects with SchildSpur 0 are not signs.
    if (t.SchildSpur == 0) continue;
    auto it = designed.find(std::round(o.track_dist));
    ASSERT_NE(it, designed.end()) << "sign at " << o.track_dist;
    // Sichtbar below zero marks the notice sign, which must stand in lane 0.
    if (t.Sichtbar < 0) {
      EXPECT_EQ(it->second, 0) << "only the notice sign goes without pylons";
      notices++;
      continue;
    }
    EXPECT_EQ(t.SchildSpur, it->second) << t.name;
    int32_t i = o.track_index;
    // Uses point i + 1, so track_index must lie below the last point.
    const TrackPoint &a = TrackPoints[i], &b = TrackPoints[i + 1];
    float m[9], centre[3];
    blend_orientations(a.frame, b.frame, o.track_frac, m);
    for (int k = 0; k < 3; k++) centre[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * o.track_frac;
    // The gantry stands where its pylons are.
    EXPECT_NEAR(std::hypot(centre[0] - o.pos[0], centre[2] - o.pos[2]), 0, 0.5);
    // Lateral offsets of all 15 places of the row; the sign's lane leaves
    // out the three around its centre, 2.4 m x (lane - 3) from the centre line.
    double lane_centre = 24.0 * (t.SchildSpur - 3);
    std::vector<double> drawn;
    for (int k = -7; k <= 7; k++) {
      // m[0], m[3] and m[6] form the first column of the blended frame, the axis across the road,
      // so place k lies 8k units to the side.
      float p[3] = {centre[0] + 8.0f * k * m[0], centre[1] + 8.0f * k * m[3], centre[2] + 8.0f * k * m[6]};
      TrackCursor c = cursor_at(i);
      locate_on_track(&c, p[0], p[1], p[2]);
      EXPECT_LT(std::fabs(c.lateral), road_half) << "on the road";
      // (k + 7) / 3 puts places 0..14 into five groups of three. For lane 2 that is k = -4..-2, at
      // -32, -24 and -16 units; each lies within 12 of the lane centre -24, while the neighbours
      // at -40 and -8 are 16 away.
      bool left_out = (k + 7) / 3 == t.SchildSpur - 1;
      EXPECT_EQ(left_out, std::fabs(c.lateral - lane_centre) < 12) << t.name << " place " << k;
      if (!left_out) drawn.push_back(c.lateral);
      // The row reaches to within less than a car's width (1.76 m) of either edge.
      if (k == -7 || k == 7) { EXPECT_LT(road_half - std::fabs(c.lateral), 17.6); }
    }
    // 15 places less the 3 left out.
    EXPECT_EQ(drawn.size(), 12u);
    rows++;
  }
  // Every sign in the design must be found: 10 with pylon rows and 2 notices.
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(notices, 2);
}

TEST(SampleWorldTrack, ShadowsFallUnderTreesNotOnTheRoad) {
  const SampleWorld& w = sample_world();
  ASSERT_TRUE(w.ok) << w.error;
  InWorld in(w.root, false);
  ASSERT_TRUE(load_shadow_map("Scenarios\\Vexar\\Extra\\ShdwMap.smp"));
  ASSERT_NE(LoadedShadowMap, nullptr);
  int lit = 0, points = 0;
  // The centre line is sampled every 10 m at a height of 8 units; points counts the samples.
  for (double s = 0; s < w.design.length; s += 10, points++) {
    CurvePoint p = design_at(w.design, s);
    lit += !in_shadow(float(p.x * 10), 8, float(p.z * 10));
  }
  // More than nine in ten of the samples must be lit.
  EXPECT_GT(lit, points * 9 / 10);
  release_shadow_map();
}

}  // namespace
