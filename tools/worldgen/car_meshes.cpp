// Car body and wheel meshes, the car textures, and writing a car folder.
#include <algorithm>
#include <cmath>

#include "common/det_math.h"
#include "tools/worldgen/car_designs.h"
#include "tools/worldgen/car_meshes.h"
#include "tools/worldgen/cars.h"
#include "tools/worldgen/font.h"
#include "tools/worldgen/image.h"
#include "tools/worldgen/noise.h"

namespace worldgen {

// A quad with its own vertex normals, ordered to face the way the normals do.
static void smooth_quad(MeshBuilder* mb, int mat, const Vec3 p[4], const Vec3 n[4], const double uv[8]) {
  // Both triangles' cross products are summed, so a non-planar quad still gets a fair face
  // direction. Its sign against the summed vertex normals tells whether p0, p1, p2, p3 wind the
  // way the normals face.
  Vec3 face = cross(p[1] - p[0], p[2] - p[0]) + cross(p[2] - p[0], p[3] - p[0]);
  Vec3 sum = n[0] + n[1] + n[2] + n[3];
  uint32_t v[4];
  for (int k = 0; k < 4; k++) v[k] = mb->add_vertex(p[k], n[k], uv[2 * k], uv[2 * k + 1]);
  // When the geometric face agrees with the normals, the triangles keep the given order; otherwise
  // both are flipped. This lets callers mirror x (which reverses winding) without fixing the
  // vertex order themselves.
  if (dot(face, sum) >= 0) {
    mb->add_triangle(mat, v[0], v[1], v[2]);
    mb->add_triangle(mat, v[0], v[2], v[3]);
  } else {
    mb->add_triangle(mat, v[0], v[2], v[1]);
    mb->add_triangle(mat, v[0], v[3], v[2]);
  }
}

// Body stations from front to back: the upper outline by z (belt line
// height and half width, height and half width of the top edge, centre
// height of the top), world units; between keys it is interpolated.
struct TopKey {
  // One station of the upper body: its z and five outline measures, all in world units.
  double z, belt, half_w, edge, edge_w, top;
};
// Keys run by falling z, from the front (22.5) to the back (-22.5); top_at's bracket search
// depends on this order.
static const TopKey TopKeys[] = {
    {22.5, 5.6, 7.4, 6.0, 6.0, 6.2},    {21.0, 6.6, 8.5, 7.2, 6.8, 7.5},    {6.5, 7.2, 8.8, 7.9, 7.2, 8.2},
    {-1.5, 7.4, 8.8, 12.4, 6.6, 12.8},  {-12.0, 7.4, 8.8, 12.2, 6.6, 12.6}, {-18.5, 7.6, 8.7, 8.6, 7.2, 8.9},
    {-22.5, 7.0, 8.2, 8.2, 6.8, 8.4},
};
// Each pair is {low z, high z} and matches key stations; material() tests zmid strictly between
// them.
static const double WindscreenZ[2] = {-1.5, 6.5}, RearWindowZ[2] = {-18.5, -12.0};

static TopKey top_at(double z) {
  const int n = int(sizeof TopKeys / sizeof TopKeys[0]);
  for (int k = 0; k + 1 < n; k++) {
    const TopKey &a = TopKeys[k], &b = TopKeys[k + 1];
    // Both bounds are inclusive, so a z equal to a key gives exactly that key's values (t is 0 or
    // 1).
    if (z <= a.z && z >= b.z) {
      double t = (a.z - z) / (a.z - b.z);
      return {z, a.belt + t * (b.belt - a.belt), a.half_w + t * (b.half_w - a.half_w), a.edge + t * (b.edge - a.edge),
              a.edge_w + t * (b.edge_w - a.edge_w), a.top + t * (b.top - a.top)};
    }
  }
  // Beyond either end the end key is returned unchanged, including its own z; car_body_mesh uses
  // only the outline values.
  return z > 0 ? TopKeys[0] : TopKeys[n - 1];
}

MeshBuilder car_body_mesh(const CarDesign& car) {
  MeshBuilder mb;
  MaterialSpec paint;
  paint.diffuse = car.paint;
  paint.ambient = 0x181818;
  paint.specular = 0xB0B0B0;
  paint.specular2 = 0x202020;
  paint.reflect = 0x101010;
  int m_paint = mb.add_material(paint);
  MaterialSpec glass;
  glass.diffuse = 0x14181C;
  glass.ambient = 0x080808;
  glass.specular = 0xE0E0E0;
  glass.specular2 = 0x404040;
  glass.reflect = 0x101010;
  glass.transparency = 0.3f;
  glass.blend = 1;
  int m_glass = mb.add_material(glass);
  MaterialSpec trim;
  trim.diffuse = 0x1C1C1E;
  trim.ambient = 0x0C0C0C;
  int m_trim = mb.add_material(trim);
  // Brake lights: dark red until the car drawing raises their ambient colour.
  MaterialSpec lamp;
  lamp.diffuse = 0x701010;
  lamp.ambient = 0x000000;
  lamp.specular = 0x808080;
  // Materials are numbered in order of adding, counted from 1, so the tail lamps are 4 and the
  // third brake light is 5, as BrakeLightMaterials expects. Inserting or reordering the
  // add_material calls above would light the wrong parts. The two lamp materials share one spec
  // but keep separate numbers.
  int m_tail = mb.add_material(lamp);
  int m_third = mb.add_material(lamp);
  MaterialSpec head;
  head.diffuse = 0xE8E8E0;
  head.ambient = 0x505050;
  head.specular = 0xFFFFFF;
  int m_head = mb.add_material(head);
  MaterialSpec plate;
  // Same file name that write_car writes the plate texture under.
  plate.texture = car.name + "_plate.tga";
  plate.shader = 1;
  plate.ambient = 0x303030;
  int m_plate = mb.add_material(plate);

  // Stations, with extra ones around the wheel arches.
  std::vector<double> zs = {22.5, 21.0};
  // Seven stations per axle at ±4.2, ±3.6, ±2.4 and 0 follow the arch shape. For example, axle 10
  // gives 14.2, 13.6, 12.4, 10, 7.6, 6.4, 5.8.
  for (double axle : {double(car.axle_front), double(car.axle_rear)})
    for (double o : {4.2, 3.6, 2.4, 0.0, -2.4, -3.6, -4.2}) zs.push_back(axle + o);
  for (double z : {6.5, -1.5, -12.0, -18.5, -21.0, -22.5}) zs.push_back(z);
  // Sorting by falling z makes index 0 the front station. Stations closer than 0.05 are then
  // merged (only neighbours after sorting), so no strip has near-zero length.
  std::sort(zs.begin(), zs.end(), [](double a, double b) { return a > b; });
  zs.erase(std::unique(zs.begin(), zs.end(), [](double a, double b) { return std::fabs(a - b) < 0.05; }), zs.end());

  // Half sections (x >= 0): centre bottom, arch inner bottom, arch inner
  // top, sill, belt line, glass bottom, top edge, top centre.
  const int np = 8;
  // Eight points per half section form bands 0 to 6, where band b runs from point b to b+1;
  // material() picks by band. The arch rises to the wheel top at full spring travel plus 0.4.
  double arch_top = car.spring_max + car.wheel_radius + 0.4;
  std::vector<std::vector<Vec3>> sec;
  for (double z : zs) {
    TopKey t = top_at(z);
    // Beyond |z| > 21 the floor lifts to 2.0. Over an axle, ya follows a half ellipse, with u
    // being the distance from the axle over 4.2. For example, u = 0.6 gives sqrt(0.64) = 0.8 of
    // the rise; overlapping arches keep the higher value.
    double yb = std::fabs(z) > 21 ? 2.0 : 0.0, ya = yb;
    for (double axle : {double(car.axle_front), double(car.axle_rear)}) {
      double u = (z - axle) / 4.2;
      if (std::fabs(u) < 1) ya = std::max(ya, yb + (arch_top - yb) * std::sqrt(1 - u * u));
    }
    // The sill sits 0.3 inside the belt-line half width; the arch's inner wall is fixed at x =
    // 5.0.
    double xs = t.half_w - 0.3, xi = 5.0;
    sec.push_back({{0, yb, z}, {xi, yb, z}, {xi, ya, z}, {xs, ya, z}, {t.half_w, t.belt, z},
                   {t.half_w - 0.4, t.belt + 0.4, z}, {t.edge_w, t.edge, z}, {0, t.top, z}});
  }
  size_t ns = zs.size();
  // The normal crosses a z tangent (neighbouring stations, one-sided at the ends) with a tangent
  // around the section (neighbouring points, clamped). It is then turned to point away from the
  // centreline at height 5 of the same station, so top points face up and bottom points face down.
  auto normal_at = [&](size_t k, int b) {
    Vec3 tz = sec[std::min(k + 1, ns - 1)][size_t(b)] - sec[k == 0 ? 0 : k - 1][size_t(b)];
    Vec3 ts = sec[k][size_t(std::min(b + 1, np - 1))] - sec[k][size_t(std::max(b - 1, 0))];
    Vec3 n = normalised(cross(tz, ts));
    Vec3 out = sec[k][size_t(b)] - Vec3{0, 5, sec[k][size_t(b)].z};
    return dot(n, out) < 0 ? n * -1.0 : n;
  };
  // Bands 0 to 2 (underside and arch walls) are trim. Band 5 (glass bottom to top edge) is glass
  // along the whole cabin. Band 6 (top edge to centre) is glass only over the windscreen and rear
  // window, so the roof between them, e.g. zmid -6.75, stays paint.
  auto material = [&](int band, double zmid) {
    if (band <= 2) return m_trim;
    bool screen = zmid > WindscreenZ[0] && zmid < WindscreenZ[1], rear = zmid > RearWindowZ[0] && zmid < RearWindowZ[1];
    bool cabin = zmid > RearWindowZ[0] && zmid < WindscreenZ[1];
    if (band == 5 && cabin) return m_glass;
    if (band == 6 && (screen || rear)) return m_glass;
    return m_paint;
  };
  // The left side is the right side with x and the normals' x negated; smooth_quad restores the
  // winding.
  for (int side : {1, -1}) {
    for (size_t k = 0; k + 1 < ns; k++) {
      for (int b = 0; b + 1 < np; b++) {
        Vec3 p[4] = {sec[k][size_t(b)], sec[k][size_t(b) + 1], sec[k + 1][size_t(b) + 1], sec[k + 1][size_t(b)]};
        Vec3 n[4] = {normal_at(k, b), normal_at(k, b + 1), normal_at(k + 1, b + 1), normal_at(k + 1, b)};
        for (int q = 0; q < 4; q++) {
          p[q].x *= side;
          n[q].x *= side;
        }
        // Paint has no texture; the uvs only give the vertices a value.
        double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        smooth_quad(&mb, material(b, (zs[k] + zs[k + 1]) / 2), p, n, uv);
      }
    }
  }
  // Front and rear ends.
  for (size_t k : {size_t(0), ns - 1}) {
    // End caps: right half points 0 to 7, then mirrored points 6 down to 1. The centre points on x
    // = 0 are not repeated, giving 14 corners.
    std::vector<Vec3> outline;
    for (int b = 0; b < np; b++) outline.push_back(sec[k][size_t(b)]);
    for (int b = np - 2; b >= 1; b--) outline.push_back({-sec[k][size_t(b)].x, sec[k][size_t(b)].y, sec[k][size_t(b)].z});
    std::vector<double> uv(outline.size() * 2, 0.5);
    add_face(&mb, k == 0 ? m_paint : m_paint, outline, uv, {0, 0, k == 0 ? 1.0 : -1.0});
  }
  // Lamps and plates stand 0.05 ahead of the front cap and behind the rear cap, so they are not
  // coplanar with them.
  double zf = zs.front() + 0.05, zr = zs.back() - 0.05;
  std::vector<double> flat{0, 0, 1, 0, 1, 1, 0, 1};
  for (int side : {1, -1}) {
    add_face(&mb, m_head, {{side * 4.4, 5.3, zf}, {side * 6.6, 5.3, zf}, {side * 6.6, 4.3, zf}, {side * 4.4, 4.3, zf}}, flat, {0, 0, 1});
    add_face(&mb, m_tail, {{side * 4.6, 7.0, zr}, {side * 7.6, 7.0, zr}, {side * 7.6, 5.6, zr}, {side * 4.6, 5.6, zr}}, flat, {0, 0, -1});
  }
  // The third brake light spans z from 0.6 below to 0.2 above the rear window's upper end.
  add_box(&mb, m_third, {-2.2, 12.0, RearWindowZ[1] - 0.6}, {2.2, 12.7, RearWindowZ[1] + 0.2});
  // The plates' text starts on the left as seen when looking at them: the car's
  // right side (+x) in front, its left side behind.
  add_face(&mb, m_plate, {{2.6, 3.9, zf}, {-2.6, 3.9, zf}, {-2.6, 2.7, zf}, {2.6, 2.7, zf}}, flat, {0, 0, 1});
  // Corner order is mirrored from the front plate, since this face looks along -z.
  add_face(&mb, m_plate, {{-2.6, 4.6, zr}, {2.6, 4.6, zr}, {2.6, 3.4, zr}, {-2.6, 3.4, zr}}, flat, {0, 0, -1});
  return mb;
}

// Builds 16 segments around the x axis. The rim is 0.66 of the wheel radius, and the tyre is 2
// units wide (half = 1.0).
MeshBuilder car_wheel_mesh(const CarDesign& car, bool left) {
  MeshBuilder mb;
  MaterialSpec tyre;
  tyre.diffuse = 0x1E1E1E;
  tyre.ambient = 0x101010;
  int m_tyre = mb.add_material(tyre);
  MaterialSpec rim;
  rim.texture = car.wheels + ".tga";
  rim.shader = 1;
  rim.specular = 0x909090;
  rim.reflect = 0x101010;
  int m_rim = mb.add_material(rim);
  const int seg = 16;
  double r = car.wheel_radius, r_rim = r * 0.66, half = 1.0;
  double out = left ? -1 : 1;  // side the rim faces
  // Index seg gives the same angle as index 0, so the last segment closes the ring.
  auto ring = [&](int i, double radius, double x) {
    double a = 2 * M_PI * i / seg;
    return Vec3{x, radius * det_cos(a), radius * det_sin(a)};
  };
  for (int i = 0; i < seg; i++) {
    // Tread.
    Vec3 p[4] = {ring(i, r, -half), ring(i + 1, r, -half), ring(i + 1, r, half), ring(i, r, half)};
    // Tread normals are radial unit vectors: ring at radius 1 and x = 0.
    Vec3 n[4] = {ring(i, 1, 0), ring(i + 1, 1, 0), ring(i + 1, 1, 0), ring(i, 1, 0)};
    double uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    smooth_quad(&mb, m_tyre, p, n, uv);
    // Sidewalls on both faces.
    for (double s : {-1.0, 1.0}) {
      // Each sidewall runs from the tread edge inward to the rim, whose edge is set back to 0.9 of
      // the half width; its normals point straight along ±x.
      Vec3 q[4] = {ring(i, r, s * half), ring(i + 1, r, s * half), ring(i + 1, r_rim, s * half * 0.9), ring(i, r_rim, s * half * 0.9)};
      Vec3 m[4] = {{s, 0, 0}, {s, 0, 0}, {s, 0, 0}, {s, 0, 0}};
      smooth_quad(&mb, m_tyre, q, m, uv);
    }
  }
  // Rim discs: textured on the outer face, plain tyre colour inside.
  std::vector<Vec3> disc_out, disc_in;
  std::vector<double> uv_out, uv_in;
  for (int i = 0; i < seg; i++) {
    // The textured disc lies on the out side. Its uvs map y and z into a circle of radius 0.49
    // around the texture centre, and the z term flips with out, so the two sides read the same way
    // round.
    Vec3 p = ring(i, r_rim, out * half * 0.9);
    disc_out.push_back(p);
    uv_out.push_back(0.5 + 0.5 * p.y / r_rim * 0.98);
    uv_out.push_back(0.5 - 0.5 * p.z / r_rim * 0.98 * out);
    disc_in.push_back(ring(i, r_rim, -out * half * 0.9));
    uv_in.push_back(0.5);
    uv_in.push_back(0.5);
  }
  add_face(&mb, m_rim, disc_out, uv_out, {out, 0, 0});
  // The inner disc uses only the texture centre, since it draws with the untextured tyre material.
  add_face(&mb, m_tyre, disc_in, uv_in, {-out, 0, 0});
  return mb;
}

// The 128 × 32 plate has a 2-pixel dark border and a blue band from x = 2 to 14. Text is centred
// in the 112 pixels right of x = 14, baseline 24, em 22, squeezed to 0.9. Without the font,
// draw_font_text paints nothing and the plate stays blank.
static Image plate_texture(const CarDesign& car) {
  Image img(128, 32, rgb(246, 246, 240));
  fill_rect(&img, 0, 0, 128, 2, rgb(20, 20, 20));
  fill_rect(&img, 0, 30, 128, 32, rgb(20, 20, 20));
  fill_rect(&img, 0, 0, 2, 32, rgb(20, 20, 20));
  fill_rect(&img, 126, 0, 128, 32, rgb(20, 20, 20));
  fill_rect(&img, 2, 2, 14, 30, rgb(30, 60, 160));
  double w = font_text_width(MonoBoldFontPath, car.plate, 22, 0.9);
  draw_font_text(&img, MonoBoldFontPath, car.plate, 14 + (112 - w) / 2, 24, 22, 0.9, rgb(16, 16, 16));
  return img;
}

static Image rim_texture() {
  Image img(64, 64, rgb(60, 62, 66));
  fill_disc(&img, 32, 32, 31, rgb(176, 180, 186));
  fill_disc(&img, 32, 32, 26, rgb(44, 46, 50));
  // Five spokes 72 degrees apart are drawn over both discs; the hub discs come last so they cover
  // the spoke ends.
  for (int k = 0; k < 5; k++) {
    double a = 2 * M_PI * k / 5;
    draw_line(&img, 32, 32, 32 + 27 * std::cos(a), 32 + 27 * std::sin(a), 7, rgb(190, 194, 200));
  }
  fill_disc(&img, 32, 32, 8, rgb(150, 154, 160));
  fill_disc(&img, 32, 32, 3, rgb(70, 72, 76));
  return img;
}

static Image shadow_texture() {
  // Multiplied onto the ground: white leaves it as it is, grey darkens.
  Image img(64, 64, rgb(255, 255, 255));
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      // dx and dy are how far the pixel centre lies outside a central box of 40 × 44 texels, and
      // hypot is the distance to that box (0 inside). The grey follows a smoothstep of that
      // distance with edges 11 and 2, scaled by 0.55.
      double dx = std::max(0.0, std::fabs(x + 0.5 - 32) - 20), dy = std::max(0.0, std::fabs(y + 0.5 - 32) - 22);
      double k = 1 - 0.55 * smoothstep(11, 2, std::hypot(dx, dy));
      img.at(x, y) = {float(k), float(k), float(k), 1};
    }
  }
  return img;
}

// The MTL name replaces everything after the last dot. If the mesh write fails, the MTL is not
// written.
static bool write_mesh(WorldOutput* out, const std::string& path, const MeshBuilder& mb) {
  std::string mtl = path.substr(0, path.rfind('.')) + ".MTL";
  return out_write(out, path, mox_bytes(mb)) && out_write_text(out, mtl, mtl_text(mb));
}

// Every write is chained with &&, so the first failure skips all later files and returns false.
bool write_car(WorldOutput* out, const CarDesign& car) {
  std::string dir = "Autos\\" + car.name + "\\";
  bool ok = out_write_text(out, dir + car.name + ".txt", car_file_text(car)) &&
            write_mesh(out, dir + car.name + ".mox", car_body_mesh(car));
  const char* corners[4] = {"_vl", "_vr", "_hl", "_hr"};
  for (int k = 0; k < 4 && ok; k++)
    ok = write_mesh(out, dir + car.wheels + corners[k] + ".mox", car_wheel_mesh(car, k % 2 == 0));
  // The wheel and plate texture names match the ones the rim and plate materials refer to.
  ok = ok && out_write(out, dir + "Textures\\shdw.tga", tga_bytes(shadow_texture(), 24)) &&
       out_write(out, dir + "Textures\\" + PlainTexture, tga_bytes(Image(8, 8, {1, 1, 1, 1}), 24)) &&
       out_write(out, dir + "Textures\\" + car.wheels + ".tga", tga_bytes(rim_texture(), 24)) &&
       out_write(out, dir + "Textures\\" + car.name + "_plate.tga", tga_bytes(plate_texture(car), 24));
  const char* set[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  // Channels 0 to 3 of the engine voice go to the four mix files in order.
  for (int c = 0; c < 4 && ok; c++) ok = out_write(out, dir + "SndMix\\" + set[c], wav_bytes(synth_engine_channel(car.voice, c)));
  return ok && out_write(out, dir + "motor.wav", wav_bytes(synth_engine_single(car.voice, car.sound_rpm)));
}

}  // namespace worldgen
