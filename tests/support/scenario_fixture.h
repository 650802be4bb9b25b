// Writers for small scenarios made by the tests themselves: track files built
// from straight and circular pieces, and the binary scenario files (.lvl,
// .vtx, .idx, .qad, .smp, .trk) of a flat world of a few grid cells; a
// working directory with the memory graphics device to load them in.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "platform/plat_gfx.h"
#include "support/temp_dir.h"

// Little-endian byte string.
struct Bytes {
  std::string s;
  Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& u32(uint32_t v) {
    for (int b = 0; b < 4; b++) s.push_back(char((v >> (8 * b)) & 0xff));
    return *this;
  }
  Bytes& i16(int16_t v) { return u16(uint16_t(v)); }
  Bytes& u16(uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
    return *this;
  }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& f32s(const float* f, int n) {
    for (int k = 0; k < n; k++) f32(f[k]);
    return *this;
  }
  Bytes& zeros(size_t n) {
    s.append(n, '\0');
    return *this;
  }
  // Text in a NUL-padded field of n bytes (cut to n - 1 characters).
  Bytes& text(const std::string& t, size_t n) {
    std::string f = t.substr(0, n - 1);
    s += f;
    return zeros(n - f.size());
  }
};

// One point of a track file: the 64-byte record.
struct FixturePoint {
  float pos[3] = {0, 0, 0};
  float dist = 0;
  float radius = 0;
  float frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float line_offset = 0;
  float line_dist = 0;
};

// A piece of a flat track: length in world units; radius in world units,
// positive turning towards the lateral (right) axis, 0 straight.
struct TrackPiece {
  float length;
  float radius;
};

// Points every step units along the pieces, starting at the origin heading
// +z. Frames: forward along the heading, lateral (forward.z, 0, -forward.x),
// up (0, 1, 0). The file radius is the piece radius in metres. With
// include_end the point at the very end is added too (open tracks).
inline std::vector<FixturePoint> track_from_pieces(const std::vector<TrackPiece>& pieces, float step,
                                                  bool include_end = true) {
  std::vector<FixturePoint> pts;
  double x = 0, z = 0, heading = 0, dist = 0;
  auto add = [&](float radius) {
    FixturePoint p;
    p.pos[0] = float(x);
    p.pos[2] = float(z);
    p.dist = float(dist);
    p.line_dist = float(dist);
    p.radius = radius * 0.1f;
    double fx = std::sin(heading), fz = std::cos(heading);
    const float frame[9] = {float(fz), 0, float(fx), 0, 1, 0, float(-fx), 0, float(fz)};
    std::memcpy(p.frame, frame, sizeof frame);
    pts.push_back(p);
  };
  for (const TrackPiece& piece : pieces) {
    int steps = int(std::lround(piece.length / step));
    for (int k = 0; k < steps; k++) {
      add(piece.radius);
      double ds = piece.length / steps;
      if (piece.radius == 0) {
        x += ds * std::sin(heading);
        z += ds * std::cos(heading);
      } else {
        // Exact arc: the chord of the turn.
        double dh = ds / piece.radius;
        double mid = heading + dh / 2, chord = 2 * piece.radius * std::sin(dh / 2);
        x += chord * std::sin(mid);
        z += chord * std::cos(mid);
        heading += dh;
      }
      dist += ds;
    }
  }
  if (include_end) add(pieces.empty() ? 0.0f : pieces.back().radius);
  return pts;
}

inline std::string track_file_bytes(const std::vector<FixturePoint>& pts, bool closed) {
  Bytes b;
  b.i32(int32_t(pts.size())).i32(closed ? 1 : 0).zeros(8);
  for (const FixturePoint& p : pts) {
    b.f32s(p.pos, 3).f32(p.dist).f32(p.radius).f32s(p.frame, 9).f32(p.line_offset).f32(p.line_dist);
  }
  return b.s;
}

// Shadow map file: cols x rows depths, identity light matrix, offsets and
// scales as given (o0, s0, o1, s1, o2, s2).
inline std::string shadow_map_bytes(int32_t cols, int32_t rows, const float os[6], const std::vector<float>& depths) {
  Bytes b;
  b.i32(cols).i32(rows).f32s(os, 6);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  b.f32s(identity, 9);
  for (float d : depths) b.f32(d);
  return b.s;
}

// An uncompressed 24-bit Targa image of one colour (0x00RRGGBB).
inline std::string targa_bytes(int width, int height, uint32_t rgb, int bits = 24) {
  Bytes b;
  b.zeros(2).s.push_back(char(2));
  b.zeros(9).u16(uint16_t(width)).u16(uint16_t(height));
  b.s.push_back(char(bits));
  b.s.push_back(char(0));
  for (int p = 0; p < width * height; p++) {
    b.s.push_back(char(rgb & 0xff));
    b.s.push_back(char((rgb >> 8) & 0xff));
    b.s.push_back(char((rgb >> 16) & 0xff));
    if (bits == 32) b.s.push_back(char(0xff));
  }
  return b.s;
}

// A mesh file of one square (4 vertices, 2 triangles, one batch) of side 2
// in the x-y plane, normals +z, one material with texture tex1 ("" none).
inline std::string square_mesh_bytes(const std::string& tex1) {
  Bytes b;
  b.u32(0x4D4F5821).u32(0).u32(4).u32(2).u32(1).u32(1).u32(0).u32(0);
  const float corners[4][2] = {{-1, 0}, {1, 0}, {1, 2}, {-1, 2}};
  for (int v = 0; v < 4; v++) {
    b.f32(corners[v][0]).f32(corners[v][1]).f32(0);  // position
    b.f32(0).f32(0).f32(1);                          // normal
    b.f32(v == 1 || v == 2 ? 1.0f : 0.0f).f32(v >= 2 ? 0.0f : 1.0f);
    b.zeros(8);
  }
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) b.u16(i);
  b.u16(0).u16(0).u16(0).u16(2).u16(0).u16(3);  // material, sixth value, first tri, count, first, last vertex
  b.u32(1).u32(0xffffff).u32(0).u32(0).u32(0).zeros(12).f32(0).zeros(4);
  b.f32(0).f32(0).f32(1).f32(1).f32(0).zeros(20);
  b.text(tex1, 64).zeros(3 * 64);
  return b.s;
}

struct WorldFixtureVertex {
  float pos[3];
  uint32_t normal = 0x80ff80;  // (0, 1, 0)
  float uv[2] = {0, 0};
  uint32_t blend = 0;
  uint32_t colour2 = 0;
};

struct FixtureCell {
  int32_t first_quad, quad_count;
  float centre[3];
  float radius;
  int16_t first_object, object_count, vertex_slot;
};

struct FixtureQuad {
  int32_t first_tri, tri_count;
  int16_t texture[3];
  int16_t flags = 0, sort_value = 0, vertex_slot = 0;
};

struct FixturePlaced {
  std::string name;
  int16_t type;
  float pos[3];
  float scale = 1;
  int16_t no_object_pass = 0, shade = 0;
  float track_dist;
};

struct FixtureSurface {
  std::string name;
  int16_t values[6];  // offsets 64 ... 74
  int16_t no_contact;
};

// The files of one scenario. The default is a flat world of two grid cells
// side by side along x (1024 units each), one quad of two triangles per cell,
// each cell with its own vertex group; three texture names of which the first
// has no image; two object types (a billboard tree with a mesh, a sign
// without one); three placed objects; an open straight track along +z.
struct ScenarioFiles {
  std::string name = "Flat";
  float start_pos[3] = {0, 10, -100};
  float start_orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float sun[3] = {0, 1, 0};
  std::vector<std::vector<WorldFixtureVertex>> groups;  // index = vertex_slot
  std::vector<uint16_t> indices;
  int32_t cols = 2, rows = 1;
  std::vector<FixtureCell> cells;
  std::vector<FixtureQuad> quads;
  std::vector<std::string> textures = {"missing", "road", "grass"};
  std::vector<std::string> object_type_names = {"tree", "sign"};
  std::vector<int16_t> object_kinds = {3, 0};
  std::vector<std::array<float, 3>> normals;
  std::vector<FixturePlaced> placed;
  std::vector<FixtureSurface> surfaces;  // empty: Q11 = 0
  std::vector<int16_t> texture_surface = std::vector<int16_t>(256, 0);
  bool with_track = true;
  std::vector<FixturePoint> track = track_from_pieces({{900.0f, 0.0f}}, 100.0f);
  bool closed_track = false;
  bool with_shadow_map = false;

  ScenarioFiles() {
    for (int c = 0; c < 2; c++) {
      float x0 = -1536.0f + 1024.0f * c;
      std::vector<WorldFixtureVertex> g(4);
      const float corner[4][2] = {{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}};
      for (int v = 0; v < 4; v++) {
        g[size_t(v)].pos[0] = x0 + corner[v][0];
        g[size_t(v)].pos[1] = 0;
        g[size_t(v)].pos[2] = -512.0f + corner[v][1];
        g[size_t(v)].blend = 0x11223344u + uint32_t(v);
        g[size_t(v)].colour2 = 0xdeadbeef;
      }
      groups.push_back(g);
      for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(i);
      cells.push_back({c, 1, {x0 + 512.0f, 0, 0}, 725.0f, int16_t(c == 0 ? 0 : 2), int16_t(c == 0 ? 2 : 1), int16_t(c)});
      quads.push_back({2 * c, 2, {int16_t(c == 0 ? 0 : 2), int16_t(c == 0 ? 1 : 7), int16_t(c == 0 ? 2 : -1)},
                       int16_t(c == 0 ? 0x00 : 0x20), int16_t(c), 9});
      normals.push_back({0, 1, 0});
      normals.push_back({0, 1, 0});
    }
    placed.push_back({"tree1", 0, {-1000, 0, 50}, 2.0f, 0, 1, 50.0f});
    placed.push_back({"sign1", 1, {-1000, 0, 250}, 1.0f, 0, 0, 250.0f});
    placed.push_back({"tree2", 0, {100, 0, 400}, 1.0f, 0, 0, 5000.0f});
  }

  std::string folder() const { return "Scenarios/" + name + "/"; }

  std::string lvl() const {
    Bytes b;
    b.f32s(start_pos, 3).f32s(start_orient, 9).f32s(sun, 3).zeros(4);
    return b.s;
  }
  std::string vtx() const {
    Bytes b;
    for (int g = 0; g < 64; g++) b.i32(g < int(groups.size()) ? int32_t(groups[size_t(g)].size()) : 0);
    for (const auto& g : groups) {
      for (const WorldFixtureVertex& v : g) b.f32s(v.pos, 3).u32(v.normal).f32s(v.uv, 2).u32(v.blend).u32(v.colour2);
    }
    return b.s;
  }
  std::string idx() const {
    Bytes b;
    b.i32(int32_t(indices.size()));
    for (uint16_t i : indices) b.u16(i);
    return b.s;
  }
  std::string qad() const {
    Bytes b;
    b.i32(0).i32(0).i32(cols).i32(rows).i32(int32_t(cells.size())).i32(int32_t(quads.size()));
    b.i32(int32_t(textures.size())).i32(int32_t(object_type_names.size())).i32(int32_t(normals.size())).i32(0);
    b.i32(int32_t(placed.size())).i32(int32_t(surfaces.size()));
    for (const std::string& t : textures) b.text(t, 32);
    for (const std::string& t : object_type_names) b.text(t, 32);
    for (int16_t k : object_kinds) b.i16(k);
    for (const FixtureCell& c : cells) {
      b.zeros(12).i32(c.first_quad).i32(c.quad_count).f32s(c.centre, 3).f32(c.radius);
      b.i16(c.first_object).i16(c.object_count).i16(c.vertex_slot).zeros(2);
    }
    for (size_t q = 0; q < quads.size(); q++) {
      const FixtureQuad& x = quads[q];
      b.i32(x.first_tri).i32(x.tri_count).i16(x.texture[0]).i16(x.texture[1]).i16(x.texture[2]);
      b.i16(x.flags).i16(x.sort_value).i16(x.vertex_slot);
      for (int k = 0; k < 24; k++) b.f32(float(q * 100 + size_t(k)));
      for (int k = 0; k < 3; k++) b.i32(int32_t(q * 10 + size_t(k)));
    }
    for (const auto& n : normals) b.f32s(n.data(), 3);
    for (const FixturePlaced& p : placed) {
      b.text(p.name, 32).i16(p.type).zeros(2).f32s(p.pos, 3).zeros(4).f32(p.scale);
      const float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      b.f32s(orient, 9).i16(p.no_object_pass).i16(p.shade).f32(p.track_dist);
    }
    if (!surfaces.empty()) {
      for (const FixtureSurface& s : surfaces) {
        b.text(s.name, 64);
        for (int16_t v : s.values) b.i16(v);
        b.zeros(64).i16(s.no_contact).zeros(14);
      }
      for (int16_t t : texture_surface) b.i16(t);
    }
    return b.s;
  }
  std::string smp() const {
    const float os[6] = {-2048, 1, -1024, 1, -1000, 1};
    return shadow_map_bytes(4, 4, os, std::vector<float>(16, 0.0f));
  }

  // Writes everything under dir (the working directory of the load), or
  // under its subfolder under (ending in '/') when that is the working directory.
  void write(const TempDir& dir, const std::string& under = "") const {
    std::string f = under + folder();
    dir.write(f + name + ".lvl", lvl());
    dir.write(f + name + ".vtx", vtx());
    dir.write(f + name + ".idx", idx());
    dir.write(f + name + ".qad", qad());
    if (with_track) dir.write(f + "Tracks/" + name + "_01.trk", track_file_bytes(track, closed_track));
    if (with_shadow_map) dir.write(f + "Extra/ShdwMap.smp", smp());
    dir.write(f + "Textures/road.tga", targa_bytes(4, 4, 0x808080));
    dir.write(f + "Textures/grass.tga", targa_bytes(4, 4, 0x20a040));
    dir.write(f + "Objects/tree.mox", square_mesh_bytes("leaf.tga"));
    dir.write(f + "Objects/Textures/leaf.tga", targa_bytes(4, 4, 0x30c030, 32));
  }
};

// A temporary working directory with the memory graphics device set up and
// the debug output copied to a file, for loading scenarios written into it.
struct ScenarioWorkdir {
  TempDir dir;
  std::filesystem::path previous;
  std::string log_path;
  bool device = false;

  // The working directory is dir, or its subfolder sub (made here).
  explicit ScenarioWorkdir(const std::string& sub = "") {
    previous = std::filesystem::current_path();
    std::filesystem::create_directories(dir.path / sub);
    std::filesystem::current_path(dir.path / sub);
    log_path = (dir.path / "debug.log").string();
    setenv("DRIVETEST_DEBUG_LOG", log_path.c_str(), 1);
    // A device another test left open is closed first: the scenario needs
    // the one init_graphics makes, with its environment cubes.
    if (plat_gfx_device_ready()) plat_gfx_close_system();
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    device = init_graphics(800, 600);
  }
  ~ScenarioWorkdir() {
    release_scenario();
    if (device) release_graphics();
    unsetenv("DRIVETEST_DEBUG_LOG");
    std::filesystem::current_path(previous);
  }
  std::string log() const { return read_file_bytes(log_path); }
  void clear_log() const { std::filesystem::remove(log_path); }
};
