// Meshes built in code and written as mesh files (".mox") with their material
// text files (".MTL"). Positions are world units (0.1 m) in the object's own
// axes: x right, y up, z forward. A triangle faces the viewer when its
// vertices run clockwise on screen, that is when (v1 - v0) x (v2 - v0)
// points towards the viewer; the face helpers below take the outward
// direction and order the vertices to match.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

struct Vec3 {
  double x, y, z;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
double length(Vec3 a);
Vec3 normalised(Vec3 a);  // (0, 1, 0) for a zero vector

// What the mesh renderer needs of a material. Colours are 0x00RRGGBB.
struct MaterialSpec {
  uint32_t id = 0;            // the number the material file selects it by
  uint32_t diffuse = 0xFFFFFF;
  uint32_t ambient = 0x202020;
  uint32_t specular = 0;      // sun highlight
  uint32_t specular2 = 0;     // reflected sky
  uint32_t reflect = 0;       // non-zero: environment reflection at grazing angles
  float transparency = 0;     // 0 opaque ... 1 invisible
  std::string texture;        // first texture file name; "" writes PlainTexture
  int shader = 0;             // pixel shader variant: 0 untextured, 1 textured
  int blend = 0;              // 0 opaque, 1 alpha blended, 4 alpha tested
  uint8_t address = 0x11;     // texture addressing: low nibble u, high nibble v (1 = wrap)
};

// Every material names a texture (the mesh loader loads one for each); an
// untextured material names this small white image, which its shader
// variant does not sample. It lies in every texture folder of meshes.
extern const char* const PlainTexture;

struct MeshVertex {
  float pos[3];
  float normal[3];
  float uv[2];
};

struct MeshBuilder {
  std::vector<MeshVertex> vertices;
  std::vector<MaterialSpec> materials;
  std::vector<std::vector<uint32_t>> triangles;  // per material: vertex index triples

  // Returns the material's index (0 based); its id is index + 1 unless set.
  int add_material(MaterialSpec m);
  uint32_t add_vertex(Vec3 pos, Vec3 normal, double u, double v);
  void add_triangle(int material, uint32_t a, uint32_t b, uint32_t c);
  // Smallest and largest position over all vertices.
  void bounds(Vec3* lo, Vec3* hi) const;
};

// A flat polygon (3 or more points, convex) facing outward: one normal for
// all its vertices; uvs one per point.
void add_face(MeshBuilder* mb, int material, const std::vector<Vec3>& pts, const std::vector<double>& uv,
              Vec3 outward);
// An axis-aligned box, each face mapped 0 ... 1 times uv_scale per unit of
// length (0: the whole face 0 ... 1).
void add_box(MeshBuilder* mb, int material, Vec3 lo, Vec3 hi, double uv_scale = 0);
// A box turned about the vertical axis by yaw (radians) around its centre.
void add_turned_box(MeshBuilder* mb, int material, Vec3 centre, Vec3 half, double yaw);
// A smooth surface of revolution about the y axis through the profile points
// (radius, height), from bottom to top; u runs around, v is the height share.
struct ProfilePoint {
  double radius, height;
};
void add_lathe(MeshBuilder* mb, int material, const std::vector<ProfilePoint>& profile, int segments, Vec3 base);

// The mesh file: header, vertices (40 bytes), triangles, batches (one per
// material with triangles), materials (336 bytes).
std::string mox_bytes(const MeshBuilder& mb);
// The material file: for every material its class, colours, texture and
// texture transform; lines end in "\n" (written as CR LF).
std::string mtl_text(const MeshBuilder& mb);

}  // namespace worldgen
