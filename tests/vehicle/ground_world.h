// Small worlds for the ground contact and world collision tests: triangles
// placed into grid cells, written as scenario files and loaded the way a
// session loads them, with every texture's average colour and surface type
// set exactly by the test.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/scenario.h"
#include "support/scenario_fixture.h"

using V3 = std::array<float, 3>;

struct GroundTri {
  V3 v[3];
  uint32_t blend[3] = {0, 0, 0};
};

struct GroundQuad {
  int32_t cell;
  std::vector<GroundTri> tris;
  int16_t texture[3] = {0, 1, 2};
  int16_t flags = 0;  // bits 4-7: shader type
};

// A world of cols x rows cells of 1024 units centred on the origin (column c
// spans x from (c - cols / 2) * 1024 - 512 to 512 more; rows likewise in z).
// All triangles share vertex group 0; normals follow the winding:
// (V1 - V0) x (V2 - V0) is the front side.
struct GroundWorld {
  int32_t cols = 1, rows = 1;
  std::vector<GroundQuad> quads;     // any cell order; cells get them in this order
  std::vector<FixtureSurface> surfaces;  // empty: the default surface
  std::vector<int16_t> texture_surface = std::vector<int16_t>(256, 0);
  int32_t empty_quads_first = 0;     // quads without triangles put in front of all others (cell 0)

  // A rectangle A B C D (in this order around it) as triangles (A, B, C) and
  // (A, C, D); its front side is (B - A) x (C - A).
  static std::vector<GroundTri> rect(V3 a, V3 b, V3 c, V3 d, uint32_t blend = 0) {
    GroundTri t1{{a, b, c}, {blend, blend, blend}};
    GroundTri t2{{a, c, d}, {blend, blend, blend}};
    return {t1, t2};
  }
  // A level floor at height y over x0 ... x1, z0 ... z1, facing up.
  static std::vector<GroundTri> floor(float x0, float z0, float x1, float z1, float y, uint32_t blend = 0) {
    return rect({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, blend);
  }
  GroundQuad& add(int32_t cell, std::vector<GroundTri> tris) {
    quads.push_back(GroundQuad{cell, std::move(tris)});
    return quads.back();
  }

  ScenarioFiles files() const {
    ScenarioFiles f;
    f.name = "Ground";
    f.cols = cols;
    f.rows = rows;
    f.groups.assign(1, {});
    f.indices.clear();
    f.cells.clear();
    f.quads.clear();
    f.normals.clear();
    f.object_type_names.clear();
    f.object_kinds.clear();
    f.placed.clear();
    f.textures = {"road", "grass", "dirt", "snow"};
    f.surfaces = surfaces;
    f.texture_surface = texture_surface;
    f.with_track = false;
    std::vector<WorldFixtureVertex>& g = f.groups[0];
    for (int32_t e = 0; e < empty_quads_first; e++) f.quads.push_back({0, 0, {0, 0, 0}, 0, 0, 0});
    int32_t tri_total = 0;
    for (int32_t cell = 0; cell < cols * rows; cell++) {
      int32_t first = int32_t(f.quads.size());
      if (cell == 0) first = 0;
      for (const GroundQuad& q : quads) {
        if (q.cell != cell) continue;
        f.quads.push_back({tri_total, int32_t(q.tris.size()), {q.texture[0], q.texture[1], q.texture[2]}, q.flags, 0, 0});
        for (const GroundTri& t : q.tris) {
          for (int k = 0; k < 3; k++) {
            WorldFixtureVertex v;
            v.pos[0] = t.v[k][0];
            v.pos[1] = t.v[k][1];
            v.pos[2] = t.v[k][2];
            v.blend = t.blend[k];
            f.indices.push_back(uint16_t(g.size()));
            g.push_back(v);
          }
          float e1[3], e2[3], n[3];
          for (int k = 0; k < 3; k++) {
            e1[k] = t.v[1][k] - t.v[0][k];
            e2[k] = t.v[2][k] - t.v[0][k];
          }
          n[0] = e1[1] * e2[2] - e1[2] * e2[1];
          n[1] = e1[2] * e2[0] - e1[0] * e2[2];
          n[2] = e1[0] * e2[1] - e1[1] * e2[0];
          float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          if (len > 0) {
            for (float& c : n) c /= len;
          }
          f.normals.push_back({n[0], n[1], n[2]});
          tri_total++;
        }
      }
      int32_t count = int32_t(f.quads.size()) - first;
      int32_t col = cell % cols, row = cell / cols;
      float cx = float(col - cols / 2) * 1024.0f, cz = float(row - rows / 2) * 1024.0f;
      f.cells.push_back({first, count, {cx, 0, cz}, 1000.0f, 0, 0, 0});
    }
    return f;
  }

  // Writes the world into the working directory of w and loads it; the four
  // textures take slots 0 ... 3 with the average colours given.
  bool load(const ScenarioWorkdir& w, const uint32_t colours[4] = nullptr) const {
    ScenarioFiles f = files();
    f.write(w.dir);
    w.dir.write(f.folder() + "Textures/dirt.tga", targa_bytes(4, 4, 0x804020));
    w.dir.write(f.folder() + "Textures/snow.tga", targa_bytes(4, 4, 0xf0f0f0));
    if (!load_scenario(f.name.c_str(), 0)) return false;
    static const uint32_t defaults[4] = {0x808080, 0x20a040, 0x804020, 0xf0f0f0};
    if (!colours) colours = defaults;
    for (int t = 0; t < 4; t++) set_texture_average_colour(t, colours[t]);
    return World.texture_count == 4;
  }
};
