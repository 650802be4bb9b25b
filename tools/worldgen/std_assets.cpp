// Standard textures, meshes and sounds under "stdstuff".
#include "tools/worldgen/std_assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/worldgen/font.h"
#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/noise.h"
#include "tools/worldgen/objects.h"
#include "tools/worldgen/sounds.h"
#include "tools/worldgen/world_textures.h"

namespace worldgen {

// Direction of the needle's tip on screen (x right, y down) at angle a: the
// needle rests pointing down and turns clockwise, three quarters of a turn
// at the engine speed limit.
static Point2 needle_dir(double a) { return {-std::sin(a), std::cos(a)}; }

Image tacho_texture(double rpm_limit) {
  Image img(128, 128, {0, 0, 0, 0});
  const double cx = 42.5, cy = 42.5;
  fill_disc(&img, cx, cy, 41.5, {0.07f, 0.08f, 0.10f, 0.88f});
  fill_ring(&img, cx, cy, 39.6, 41.5, rgb(168, 172, 182));
  // Red zone over the last 1000 rpm.
  double full = 3 * M_PI / 2;
  for (double r = rpm_limit - 1000; r < rpm_limit; r += 10) {
    Point2 d = needle_dir(r / rpm_limit * full);
    fill_disc(&img, cx + d.x * 35.5, cy + d.y * 35.5, 2.6, rgb(210, 40, 30));
  }
  for (int rpm = 0; rpm <= int(rpm_limit); rpm += 500) {
    bool major = rpm % 1000 == 0;
    Point2 d = needle_dir(rpm / rpm_limit * full);
    double r0 = major ? 31 : 34.5;
    draw_line(&img, cx + d.x * r0, cy + d.y * r0, cx + d.x * 38.5, cy + d.y * 38.5, major ? 2.0 : 1.2, rgb(236, 236, 236));
    if (major) {
      char label[16];
      snprintf(label, sizeof label, "%d", rpm / 1000);
      double w = font_text_width(SansBoldFontPath, label, 10, 1);
      draw_font_text(&img, SansBoldFontPath, label, cx + d.x * 24 - w / 2, cy + d.y * 24 + 3.6, 10, 1, rgb(236, 236, 236));
    }
  }
  fill_disc(&img, cx, cy, 4.5, rgb(90, 92, 98));
  // Needle: orange with a light spine, filling its whole texture area.
  for (int y = 0; y <= 53; y++)
    for (int x = 96; x <= 104; x++) img.at(x, y) = std::abs(x - 100) <= 0 ? rgb(255, 214, 150) : rgb(255, 104, 18);
  premultiply(&img);
  return img;
}

Image sun_texture() {
  Image img(64, 64, rgb(0, 0, 0));
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
      // Disc, glow and a fade to black well inside the edge.
      double k = std::exp(-std::pow(r / 7, 4)) + 0.45 * std::exp(-std::pow(r / 16, 2));
      k *= smoothstep(31, 24, r);
      img.at(x, y) = {float(std::min(1.0, k)), float(std::min(1.0, k * 0.95)), float(std::min(1.0, k * 0.82)), 1};
    }
  }
  return img;
}

Image skid_texture() {
  // Across the mark (u): soft edges and tread grooves; every row the same,
  // since the marks sample one row only.
  Image img(64, 64, {0, 0, 0, 0});
  for (int x = 0; x < 64; x++) {
    double u = (x + 0.5) / 64;
    double edge = smoothstep(0.0, 0.14, u) * smoothstep(1.0, 0.86, u);
    double groove = 0.78 + 0.22 * std::cos(u * 2 * M_PI * 6);
    for (int y = 0; y < 64; y++) img.at(x, y) = {0, 0, 0, float(edge * groove)};
  }
  return img;
}

Image particle_texture() {
  Image img(64, 64, {0, 0, 0, 0});
  for (int y = 0; y < 64; y++) {
    for (int x = 0; x < 64; x++) {
      double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / 31;
      double puff = smoothstep(1.0, 0.25, r) * (0.75 + 0.25 * fractal_noise(77, x / 8.0, y / 8.0, 3));
      img.at(x, y) = {1, 1, 1, float(std::clamp(puff, 0.0, 1.0))};
    }
  }
  premultiply(&img);
  return img;
}

Image arrows_texture() {
  Image img(256, 64, {1, 1, 1, 0});
  // Left, up, right, down: one arrow per 64 x 64 cell, dark outline under white.
  for (int k = 0; k < 4; k++) {
    std::vector<Point2> up = {{32, 6}, {58, 34}, {42, 34}, {42, 58}, {22, 58}, {22, 34}, {6, 34}};
    double ang = (k == 0 ? -0.5 : k == 1 ? 0 : k == 2 ? 0.5 : 1) * M_PI;
    std::vector<Point2> p;
    for (const Point2& q : up) {
      double x = q.x - 32, y = q.y - 32;
      p.push_back({k * 64 + 32 + x * std::cos(ang) - y * std::sin(ang), 32 + x * std::sin(ang) + y * std::cos(ang)});
    }
    std::vector<Point2> shadow = p;
    for (Point2& q : shadow) {
      q.x += 1.5;
      q.y += 1.5;
    }
    fill_polygon(&img, shadow, {0, 0, 0, 0.7f});
    fill_polygon(&img, p, {1, 1, 1, 1});
  }
  return img;
}

Image pylon_texture() {
  // Bands from the top (v 0): orange, white, orange, white, orange.
  Image img(32, 64, rgb(0, 0, 0));
  for (int y = 0; y < 64; y++) {
    bool white = (y >= 14 && y < 24) || (y >= 34 && y < 42);
    for (int x = 0; x < 32; x++) img.at(x, y) = white ? rgb(240, 240, 236) : rgb(246, 96, 20);
  }
  return img;
}

Image cockpit_texture() {
  Image img(128, 64, rgb(30, 30, 32));
  for (int k = 0; k < 2; k++) {
    fill_ring(&img, 40 + k * 48, 32, 17, 20, rgb(150, 150, 156));
    for (int t = 0; t < 9; t++) {
      double a = (t / 8.0 * 1.5 - 0.25) * M_PI;
      draw_line(&img, 40 + k * 48 + 13 * std::cos(a), 32 - 13 * std::sin(a), 40 + k * 48 + 16 * std::cos(a),
                32 - 16 * std::sin(a), 1.2, rgb(220, 220, 220));
    }
  }
  return img;
}

// Traffic cone: a black base plate and a banded cone, 0.75 m tall.
static MeshBuilder pylon_mesh() {
  MeshBuilder mb;
  MaterialSpec base;
  base.diffuse = 0x202020;
  int m_base = mb.add_material(base);
  MaterialSpec cone;
  cone.texture = "pylon.tga";
  cone.shader = 1;
  cone.ambient = 0x303030;
  cone.specular = 0x202020;
  int m_cone = mb.add_material(cone);
  add_box(&mb, m_base, {-1.9, 0, -1.9}, {1.9, 0.4, 1.9});
  add_lathe(&mb, m_cone, {{1.6, 0.4}, {1.0, 3.0}, {0.35, 7.3}, {0.0, 7.5}}, 12, {0, 0, 0});
  return mb;
}

// The cockpit: a dash panel with its instruments and a steering wheel rim,
// in car coordinates (the driver's eye about 1.1 m up, looking along +z).
static MeshBuilder cockpit_mesh() {
  MeshBuilder mb;
  MaterialSpec dash;
  dash.diffuse = 0x303034;
  int m_dash = mb.add_material(dash);
  MaterialSpec panel;
  panel.texture = "cpit.tga";
  panel.shader = 1;
  panel.ambient = 0x404040;
  int m_panel = mb.add_material(panel);
  add_box(&mb, m_dash, {-7.5, 3.5, 6}, {7.5, 6.5, 10});
  add_face(&mb, m_panel, {{-4.5, 6.2, 5.9}, {0.5, 6.2, 5.9}, {0.5, 3.8, 5.9}, {-4.5, 3.8, 5.9}}, {0, 0, 1, 0, 1, 1, 0, 1},
           {0, 0, -1});
  for (int k = 0; k < 12; k++) {
    double a0 = 2 * M_PI * k / 12, a1 = 2 * M_PI * (k + 1) / 12;
    Vec3 p0{-2 + 1.9 * std::cos(a0), 5 + 1.9 * std::sin(a0), 4.5}, p1{-2 + 1.9 * std::cos(a1), 5 + 1.9 * std::sin(a1), 4.5};
    Vec3 mid = (p0 + p1) * 0.5;
    add_turned_box(&mb, m_dash, mid, {0.2, 0.2, 0.2}, 0);
  }
  return mb;
}

static bool write_mesh(WorldOutput* out, const std::string& path, const MeshBuilder& mb) {
  std::string mtl = path.substr(0, path.rfind('.')) + ".MTL";
  return out_write(out, path, mox_bytes(mb)) && out_write_text(out, mtl, mtl_text(mb));
}

bool write_std_assets(WorldOutput* out, double road_half_m, double rpm_limit) {
  Image font, digits;
  if (!build_small_font(&font) || !build_big_digits(&digits)) {
    out->error = std::string("cannot read the font ") + MonoBoldFontPath + " (install fonts-dejavu-core)";
    return false;
  }
  Image tacho = tacho_texture(rpm_limit), plain(8, 8, {1, 1, 1, 1});
  PanelFace blank[5] = {FACE_BLANK, FACE_BLANK, FACE_BLANK, FACE_BLANK, FACE_BLANK};
  bool ok = out_write(out, "stdstuff\\Font1.tga", tga_bytes(font, 32)) &&
            out_write(out, "stdstuff\\Font1_big.tga", tga_bytes(digits, 32)) &&
            out_write(out, "stdstuff\\Tacho1.tga", tga_bytes(tacho, 32)) &&
            out_write(out, "stdstuff\\sun1.tga", tga_bytes(sun_texture(), 24)) &&
            out_write(out, "stdstuff\\skid1.tga", tga_bytes(skid_texture(), 32)) &&
            out_write(out, "stdstuff\\particle1.tga", tga_bytes(particle_texture(), 32)) &&
            out_write(out, "stdstuff\\Pfeile.tga", tga_bytes(arrows_texture(), 32)) &&
            write_mesh(out, "stdstuff\\pylon.mox", pylon_mesh()) &&
            write_mesh(out, "stdstuff\\Ql_schild_empty.mox", gantry_mesh(blank, road_half_m)) &&
            out_write(out, "stdstuff\\textures\\pylon.tga", tga_bytes(pylon_texture(), 24)) &&
            out_write(out, "stdstuff\\textures\\ql_blank.tga", tga_bytes(panel_texture(FACE_BLANK), 24)) &&
            out_write(out, std::string("stdstuff\\textures\\") + PlainTexture, tga_bytes(plain, 24)) &&
            out_write(out, std::string("stdstuff\\cpit\\Textures\\") + PlainTexture, tga_bytes(plain, 24)) &&
            write_mesh(out, "stdstuff\\cpit\\cpit.mox", cockpit_mesh()) &&
            out_write(out, "stdstuff\\cpit\\Textures\\cpit.tga", tga_bytes(cockpit_texture(), 24)) &&
            out_write(out, "stdstuff\\warning.wav", wav_bytes(synth_warning())) &&
            out_write(out, "stdstuff\\skid_small.wav", wav_bytes(synth_skid()));
  // Crashes: bum3 a light knock of the body, bum4 a hard one; bum5 and bum6
  // hard collisions of two cars, bum7 and bum8 lighter ones.
  for (int k = 3; k <= 8 && ok; k++) {
    bool heavy = k == 4 || k == 5 || k == 6;
    ok = out_write(out, "stdstuff\\bum" + std::to_string(k) + "_a.wav", wav_bytes(synth_crash(heavy, uint32_t(k))));
  }
  return ok;
}

}  // namespace worldgen
