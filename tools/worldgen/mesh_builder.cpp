// Mesh construction and the mesh and material file formats.
#include "tools/worldgen/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/det_math.h"
#include "tools/worldgen/output.h"

namespace worldgen {

const char* const PlainTexture = "plain.tga";

double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
// A zero vector, such as the summed normal of a degenerate face, becomes straight up instead of
// dividing by zero.
Vec3 normalised(Vec3 a) {
  double l = length(a);
  return l > 0 ? a * (1.0 / l) : Vec3{0, 1, 0};
}

// Each material gets an empty triangle list, keeping triangles[i] paired with materials[i].
// add_triangle indexes that list unchecked, so a material must be added before its triangles.
// Example: a third material with id 0 gets id 3 and index 2.
int MeshBuilder::add_material(MaterialSpec m) {
  if (m.id == 0) m.id = uint32_t(materials.size() + 1);
  materials.push_back(m);
  triangles.emplace_back();
  return int(materials.size() - 1);
}

// The normal is normalised here, so callers may pass unnormalised ones such as summed cross
// products. Position, normal and uv are narrowed to float.
uint32_t MeshBuilder::add_vertex(Vec3 pos, Vec3 normal, double u, double v) {
  Vec3 n = normalised(normal);
  vertices.push_back({{float(pos.x), float(pos.y), float(pos.z)}, {float(n.x), float(n.y), float(n.z)}, {float(u), float(v)}});
  return uint32_t(vertices.size() - 1);
}

void MeshBuilder::add_triangle(int material, uint32_t a, uint32_t b, uint32_t c) {
  // Degenerate triangles add nothing but work for the renderer.
  Vec3 pa{vertices[a].pos[0], vertices[a].pos[1], vertices[a].pos[2]};
  Vec3 pb{vertices[b].pos[0], vertices[b].pos[1], vertices[b].pos[2]};
  Vec3 pc{vertices[c].pos[0], vertices[c].pos[1], vertices[c].pos[2]};
  // The test uses the float positions already stored. The cross product's length is twice the
  // triangle's area, so collinear or coincident corners drop the triangle.
  if (length(cross(pb - pa, pc - pa)) < 1e-9) return;
  std::vector<uint32_t>& t = triangles[size_t(material)];
  t.push_back(a);
  t.push_back(b);
  t.push_back(c);
}

// With no vertices both results stay at the origin; otherwise the first vertex seeds both before
// the min and max pass.
void MeshBuilder::bounds(Vec3* lo, Vec3* hi) const {
  *lo = {0, 0, 0};
  *hi = {0, 0, 0};
  for (size_t i = 0; i < vertices.size(); i++) {
    Vec3 p{vertices[i].pos[0], vertices[i].pos[1], vertices[i].pos[2]};
    if (i == 0) *lo = *hi = p;
    *lo = {std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z)};
    *hi = {std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z)};
  }
}

void add_face(MeshBuilder* mb, int material, const std::vector<Vec3>& pts, const std::vector<double>& uv,
              Vec3 outward) {
  size_t n = pts.size();
  if (n < 3) return;
  Vec3 normal{0, 0, 0};
  // Summing the fan's cross products gives a normal twice the polygon's area in length. For the
  // square (0,0,0), (1,0,0), (1,1,0), (0,1,0) it is (0,0,2). uv must hold a u and a v for each
  // point.
  for (size_t i = 1; i + 1 < n; i++) normal = normal + cross(pts[i] - pts[0], pts[i + 1] - pts[0]);
  // When that normal opposes outward, the fan is emitted with its second and third corners
  // swapped, so (v1 - v0) x (v2 - v0) points outward. Each face gets its own vertices, keeping
  // edges sharp.
  bool flip = dot(normal, outward) < 0;
  Vec3 facing = flip ? normal * -1.0 : normal;
  std::vector<uint32_t> idx;
  for (size_t i = 0; i < n; i++) idx.push_back(mb->add_vertex(pts[i], facing, uv[2 * i], uv[2 * i + 1]));
  for (size_t i = 1; i + 1 < n; i++) {
    if (flip) mb->add_triangle(material, idx[0], idx[i + 1], idx[i]);
    else mb->add_triangle(material, idx[0], idx[i], idx[i + 1]);
  }
}

void add_box(MeshBuilder* mb, int material, Vec3 lo, Vec3 hi, double s) {
  double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
  // With s > 0 the uv spans length times s: a face 30 units wide with s 0.1 runs u 0 to 3,
  // repeating the texture three times.
  auto uv = [s](double a, double b) { return s > 0 ? std::vector<double>{0, 0, a * s, 0, a * s, b * s, 0, b * s}
                                                   : std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}; };
  // Each face: corners in the order (u 0, v 0), (u 1, v 0), (u 1, v 1), (u 0, v 1), v downwards.
  add_face(mb, material, {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}}, uv(dx, dy), {0, 0, -1});
  add_face(mb, material, {{hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}}, uv(dx, dy), {0, 0, 1});
  add_face(mb, material, {{lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}}, uv(dz, dy), {-1, 0, 0});
  add_face(mb, material, {{hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}}, uv(dz, dy), {1, 0, 0});
  add_face(mb, material, {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, uv(dx, dz), {0, 1, 0});
  add_face(mb, material, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, uv(dx, dz), {0, -1, 0});
}

void add_turned_box(MeshBuilder* mb, int material, Vec3 c, Vec3 h, double yaw) {
  double cs = det_cos(yaw), sn = det_sin(yaw);
  // at() rotates local x and z about the centre by yaw, and dir() turns the side faces' outward
  // directions the same way. Top and bottom keep a vertical outward direction, since the turn is
  // about the y axis.
  auto at = [&](double x, double y, double z) { return Vec3{c.x + x * cs + z * sn, c.y + y, c.z - x * sn + z * cs}; };
  auto dir = [&](double x, double z) { return Vec3{x * cs + z * sn, 0, -x * sn + z * cs}; };
  std::vector<double> uv{0, 0, 1, 0, 1, 1, 0, 1};
  add_face(mb, material, {at(-h.x, h.y, -h.z), at(h.x, h.y, -h.z), at(h.x, -h.y, -h.z), at(-h.x, -h.y, -h.z)}, uv, dir(0, -1));
  add_face(mb, material, {at(h.x, h.y, h.z), at(-h.x, h.y, h.z), at(-h.x, -h.y, h.z), at(h.x, -h.y, h.z)}, uv, dir(0, 1));
  add_face(mb, material, {at(-h.x, h.y, h.z), at(-h.x, h.y, -h.z), at(-h.x, -h.y, -h.z), at(-h.x, -h.y, h.z)}, uv, dir(-1, 0));
  add_face(mb, material, {at(h.x, h.y, -h.z), at(h.x, h.y, h.z), at(h.x, -h.y, h.z), at(h.x, -h.y, -h.z)}, uv, dir(1, 0));
  add_face(mb, material, {at(-h.x, h.y, h.z), at(h.x, h.y, h.z), at(h.x, h.y, -h.z), at(-h.x, h.y, -h.z)}, uv, {0, 1, 0});
  add_face(mb, material, {at(-h.x, -h.y, -h.z), at(h.x, -h.y, -h.z), at(h.x, -h.y, h.z), at(-h.x, -h.y, h.z)}, uv, {0, -1, 0});
}

void add_lathe(MeshBuilder* mb, int material, const std::vector<ProfilePoint>& profile, int segments, Vec3 base) {
  size_t n = profile.size();
  if (n < 2 || segments < 3) return;
  double top = profile.back().height, bottom = profile.front().height;
  std::vector<std::vector<uint32_t>> ring(n);
  for (size_t k = 0; k < n; k++) {
    // Profile normal: perpendicular to the profile's tangent, pointing outwards.
    size_t a = k == 0 ? 0 : k - 1, b = k + 1 < n ? k + 1 : n - 1;
    double dr = profile[b].radius - profile[a].radius, dh = profile[b].height - profile[a].height;
    // Each ring has segments + 1 vertices. The first and last share a position but carry u 0 and u
    // 1, so the texture does not jump back at the seam.
    for (int s = 0; s <= segments; s++) {
      double ang = 2 * M_PI * s / segments, c = det_cos(ang), sn = det_sin(ang);
      Vec3 p{base.x + profile[k].radius * sn, base.y + profile[k].height, base.z + profile[k].radius * c};
      // (dh sin, -dr, dh cos) is perpendicular to the tangent (dr sin, dh, dr cos). A cylinder
      // section (dr 0) gets a horizontal normal; a profile narrowing upwards tilts it up.
      Vec3 nrm{dh * sn, -dr, dh * c};
      // v is 0 at the top and 1 at the bottom; a profile with no height range gets v 0 throughout.
      double v = top > bottom ? 1 - (profile[k].height - bottom) / (top - bottom) : 0;
      ring[k].push_back(mb->add_vertex(p, nrm, double(s) / segments, v));
    }
  }
  for (size_t k = 0; k + 1 < n; k++) {
    for (int s = 0; s < segments; s++) {
      uint32_t a = ring[k][size_t(s)], b = ring[k][size_t(s) + 1], c = ring[k + 1][size_t(s) + 1], d = ring[k + 1][size_t(s)];
      // (b - a) x (c - a) points away from the axis, so (a, b, c) faces outwards.
      mb->add_triangle(material, a, b, c);
      mb->add_triangle(material, a, c, d);
    }
  }
}

std::string mox_bytes(const MeshBuilder& mb) {
  // Batches are counted only for materials with triangles, while the header's material count
  // includes every material.
  uint32_t tri_count = 0, batch_count = 0;
  for (const auto& t : mb.triangles) {
    tri_count += uint32_t(t.size() / 3);
    batch_count += t.empty() ? 0 : 1;
  }
  ByteWriter w;
  w.u32(0x4D4F5821);  // "!XOM"
  w.u32(0);
  w.u32(uint32_t(mb.vertices.size()));
  w.u32(tri_count);
  w.u32(batch_count);
  w.u32(uint32_t(mb.materials.size()));
  w.u32(0);
  w.u32(0);
  for (const MeshVertex& v : mb.vertices) {
    for (float f : v.pos) w.f32(f);
    for (float f : v.normal) w.f32(f);
    w.f32(v.uv[0]);
    w.f32(v.uv[1]);
    // Each vertex takes 40 bytes: eight floats, then 8 zero bytes.
    w.zeros(8);
  }
  for (const auto& t : mb.triangles)
    for (uint32_t i : t) w.u16(uint16_t(i));
  uint32_t first = 0;
  for (size_t m = 0; m < mb.triangles.size(); m++) {
    const auto& t = mb.triangles[m];
    if (t.empty()) continue;
    // A batch records its material index, its first triangle (counted over the non-empty batches
    // before it), its triangle count, and the lowest and highest vertex index it uses.
    uint32_t lo = *std::min_element(t.begin(), t.end()), hi = *std::max_element(t.begin(), t.end());
    w.u16(uint16_t(m));
    w.u16(0);
    w.u16(uint16_t(first));
    w.u16(uint16_t(t.size() / 3));
    w.u16(uint16_t(lo));
    w.u16(uint16_t(hi));
    first += uint32_t(t.size() / 3);
  }
  for (const MaterialSpec& m : mb.materials) {
    w.u32(m.id);
    w.u32(m.diffuse);
    w.u32(m.specular);
    w.u32(m.ambient);
    w.u32(m.specular2);
    w.zeros(12);
    w.f32(m.transparency);
    w.zeros(4);
    w.f32(0);  // texture offset u, v
    w.f32(0);
    w.f32(1);  // texture scale u, v
    w.f32(1);
    w.f32(0);  // texture angle
    w.zeros(20);
    // The texture name fills 64 bytes and 192 zero bytes follow, completing the 336-byte record.
    // An empty texture is written as PlainTexture.
    w.text(m.texture.empty() ? PlainTexture : m.texture, 64);
    w.zeros(3 * 64);
  }
  return w.s;
}

std::string mtl_text(const MeshBuilder& mb) {
  std::string s;
  char line[160];
  for (const MaterialSpec& m : mb.materials) {
    snprintf(line, sizeof line, "# %u\n", m.id);
    s += line;
    // Each block opens with the material's id after "#", the same id the mesh file's material
    // record carries.
    snprintf(line, sizeof line, "MatClass 0,%d,%d,0\n", m.shader, m.blend);
    s += line;
    snprintf(line, sizeof line, "Diffuse 0x%06X\nAmbient 0x%06X\nSpecular 0x%06X\nSpecular2 0x%06X\nReflect 0x%06X\n",
             m.diffuse, m.ambient, m.specular, m.specular2, m.reflect);
    s += line;
    snprintf(line, sizeof line, "Transparency %.3f\n", m.transparency);
    s += line;
    if (!m.texture.empty()) {
      s += "Tex1Name " + m.texture + "\n";
      // Texture lines follow only for a named texture, unlike the mesh file, which substitutes
      // PlainTexture. TexFlags prints address in decimal, so 0x11 gives 17 and 0x22 gives 34.
      snprintf(line, sizeof line, "TexFlags %d,0,0,0\nTexOffset 0,0\nTexScale 1,1\nTexAngle 0\n", m.address);
      s += line;
    }
  }
  return s;
}

}  // namespace worldgen
