// Mesh files made by the tests: a ".mox" writer for small meshes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/gfx_fixture.h"

// Each vertex is written as eight floats, for position, normal and uv, followed by two fixed
// 32-bit filler words.
struct FixtureVertex {
  float pos[3];
  float normal[3];
  float uv[2];
};

// The defaults are distinct, non-zero values. Each of the four names is written as a 64-byte
// NUL-padded field.
struct FixtureMaterial {
  uint32_t id = 0;
  uint32_t diffuse = 0x808080, specular = 0x202020, ambient = 0x404040, specular2 = 0x101010;
  float transparency = 0.25f;
  float tex_offset[2] = {0.5f, 0.25f};
  float tex_scale[2] = {2.0f, 3.0f};
  float tex_angle = 0.125f;
  std::string names[4] = {"", "", "", ""};
};

struct FixtureBatch {
  uint16_t material, sixth, first_triangle, triangle_count, first_vertex, last_vertex;
};

struct FixtureMesh {
  std::vector<FixtureVertex> vertices;
  std::vector<uint16_t> indices;  // 3 per triangle
  std::vector<FixtureBatch> batches;
  std::vector<FixtureMaterial> materials;

  // A unit quad (two triangles, one batch) with the given materials.
  static FixtureMesh quad(std::vector<FixtureMaterial> materials) {
    FixtureMesh m;
    m.vertices = {{{-1, 0, -2}, {0, 1, 0}, {0, 0}},
                  {{1, 0, -2}, {0, 1, 0}, {1, 0}},
                  {{1, 0.5f, 2}, {0, 1, 0}, {1, 1}},
                  {{-1, 0.5f, 2}, {0, 1, 0}, {0, 1}}};
    m.indices = {0, 1, 2, 0, 2, 3};
    // The single batch uses material 0, the value 7 for sixth, triangles 0 to 1 and vertices 0 to
    // 3.
    m.batches = {{0, 7, 0, 2, 0, 3}};
    m.materials = std::move(materials);
    // With no materials, the batch is dropped, so both counts are written as zero.
    if (m.materials.empty()) m.batches.clear();
    return m;
  }

  std::string bytes() const {
    LeBytes b;
    // The header is eight 32-bit words: a fixed tag, a zero, the vertex, triangle, batch and
    // material counts, and two zeros.
    b.u32(0x4D4F5821).u32(0).u32(uint32_t(vertices.size())).u32(uint32_t(indices.size() / 3));
    b.u32(uint32_t(batches.size())).u32(uint32_t(materials.size())).u32(0).u32(0);
    for (const FixtureVertex& v : vertices) {
      for (float f : v.pos) b.f32(f);
      for (float f : v.normal) b.f32(f);
      b.f32(v.uv[0]).f32(v.uv[1]).u32(0xDEADBEEF).u32(0xDEADBEEF);
    }
    for (uint16_t i : indices) b.u16(i);
    for (const FixtureBatch& x : batches)
      b.u16(x.material).u16(x.sixth).u16(x.first_triangle).u16(x.triangle_count).u16(x.first_vertex).u16(x.last_vertex);
    for (const FixtureMaterial& m : materials) {
      b.u32(m.id).u32(m.diffuse).u32(m.specular).u32(m.ambient).u32(m.specular2);
      b.u32(0x11111111).u32(0x22222222).u32(0x33333333);
      b.f32(m.transparency).u32(0x44444444);
      b.f32(m.tex_offset[0]).f32(m.tex_offset[1]).f32(m.tex_scale[0]).f32(m.tex_scale[1]).f32(m.tex_angle);
      // Twenty zero bytes separate the texture transform from the names.
      b.zeros(20);
      // Each name is cut to 63 characters so that at least one NUL ends the field.
      for (const std::string& n : m.names) b.text(n, 64);
    }
    return b.s;
  }
};
