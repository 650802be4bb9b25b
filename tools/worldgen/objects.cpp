// Object meshes: sign gantries, trees, buildings.
#include "tools/worldgen/objects.h"

#include <cmath>

#include "common/det_math.h"

namespace worldgen {

const char* const PanelTextures[4] = {"ql_blank.tga", "ql_cross.tga", "ql_arrow.tga", "ql_notice.tga"};
const char* const TreeNames[TREE_KINDS] = {"tree_pine", "tree_oak", "tree_birch"};
const char* const HouseNames[HOUSE_KINDS] = {"house_cottage", "house_villa", "barn"};

static MaterialSpec matte(uint32_t colour, const std::string& texture = "") {
  MaterialSpec m;
  m.diffuse = colour;
  m.ambient = 0x282828;
  m.texture = texture;
  m.shader = texture.empty() ? 0 : 1;
  return m;
}

MeshBuilder gantry_mesh(const PanelFace faces[5], double road_half_m) {
  MeshBuilder mb;
  MaterialSpec steel = matte(0x9098A0);
  steel.specular = 0x404040;
  int m_steel = mb.add_material(steel);
  int m_housing = mb.add_material(matte(0x202428));
  // Panel faces glow: no diffuse light, ambient lifts the texture to its own
  // colour (the shader doubles the sum).
  int m_face[4] = {-1, -1, -1, -1};
  for (int lane = 0; lane < 5; lane++) {
    int f = faces[lane];
    if (m_face[f] >= 0) continue;
    MaterialSpec m = matte(0x000000, PanelTextures[f]);
    m.ambient = 0x808080;
    m.address = 0x22;  // mirror: no wrap-around at the edges
    m_face[f] = mb.add_material(m);
  }
  double post = (road_half_m + 1.2) * 10;
  for (double x : {-post, post}) add_box(&mb, m_steel, {x - 1.5, 0, -1.5}, {x + 1.5, 72, 1.5});
  add_box(&mb, m_steel, {-post - 1.5, 62, -2.0}, {post + 1.5, 70, 2.0});
  for (int lane = 0; lane < 5; lane++) {
    double cx = (lane - 2) * 24.0;
    add_box(&mb, m_housing, {cx - 8.5, 44, -5.0}, {cx + 8.5, 61, -2.0});
    // Face just in front of the housing's front.
    double z = -5.05;
    add_face(&mb, m_face[faces[lane]], {{cx - 8, 60.5, z}, {cx + 8, 60.5, z}, {cx + 8, 44.5, z}, {cx - 8, 44.5, z}},
             {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, -1});
  }
  return mb;
}

MeshBuilder lane_sign_mesh(int lane, double road_half_m) {
  PanelFace faces[5];
  for (int i = 0; i < 5; i++) {
    if (lane == 0) faces[i] = i == 2 ? FACE_NOTICE : FACE_BLANK;
    else faces[i] = i + 1 == lane ? FACE_ARROW : FACE_CROSS;
  }
  return gantry_mesh(faces, road_half_m);
}

// Width and height of each tree's quad, world units.
static const double TreeSize[TREE_KINDS][2] = {{55, 130}, {95, 105}, {50, 120}};

MeshBuilder tree_mesh(TreeKind kind) {
  MeshBuilder mb;
  MaterialSpec m = matte(0xFFFFFF, std::string(TreeNames[kind]) + ".tga");
  m.blend = 1;
  int mat = mb.add_material(m);
  double w = TreeSize[kind][0] / 2, h = TreeSize[kind][1];
  // Normals lean outwards and up like those of a round crown; the shader
  // turns them with the quad towards the camera.
  uint32_t a = mb.add_vertex({-w, h, 0}, {-0.5, 0.7, -0.5}, 0, 0);
  uint32_t b = mb.add_vertex({w, h, 0}, {0.5, 0.7, -0.5}, 1, 0);
  uint32_t c = mb.add_vertex({w, 0, 0}, {0.6, 0.2, -0.77}, 1, 1);
  uint32_t d = mb.add_vertex({-w, 0, 0}, {-0.6, 0.2, -0.77}, 0, 1);
  mb.add_triangle(mat, a, b, c);
  mb.add_triangle(mat, a, c, d);
  return mb;
}

void tree_crown(TreeKind kind, double* centre_height, double* radius) {
  static const double crown[TREE_KINDS][2] = {{65, 22}, {65, 38}, {72, 20}};
  *centre_height = crown[kind][0];
  *radius = crown[kind][1];
}

// Footprint (x by z), wall height, ridge height, world units.
static const double HouseSize[HOUSE_KINDS][4] = {{100, 80, 55, 92}, {120, 100, 62, 110}, {160, 100, 50, 95}};
static const char* const WallTextures[HOUSE_KINDS] = {"wall_plaster.tga", "wall_brick.tga", "wall_planks.tga"};

MeshBuilder house_mesh(HouseKind kind) {
  MeshBuilder mb;
  int wall = mb.add_material(matte(0xFFFFFF, WallTextures[kind]));
  int roof = mb.add_material(matte(0xFFFFFF, kind == HOUSE_BARN ? "roof_sheet.tga" : "roof_tiles.tga"));
  int door = mb.add_material(matte(kind == HOUSE_BARN ? 0x5A3A22 : 0x6B4A30));
  double w = HouseSize[kind][0] / 2, d = HouseSize[kind][1] / 2, hw = HouseSize[kind][2], hr = HouseSize[kind][3];
  // Walls: 4 m of texture per repeat across, one storey per repeat up.
  auto wall_face = [&](std::vector<Vec3> p, Vec3 out, double len) {
    add_face(&mb, wall, p, {0, 0, len / 40, 0, len / 40, (hw + 15) / 40, 0, (hw + 15) / 40}, out);
  };
  wall_face({{-w, hw, -d}, {w, hw, -d}, {w, -15, -d}, {-w, -15, -d}}, {0, 0, -1}, 2 * w);
  wall_face({{w, hw, d}, {-w, hw, d}, {-w, -15, d}, {w, -15, d}}, {0, 0, 1}, 2 * w);
  wall_face({{-w, hw, d}, {-w, hw, -d}, {-w, -15, -d}, {-w, -15, d}}, {-1, 0, 0}, 2 * d);
  wall_face({{w, hw, -d}, {w, hw, d}, {w, -15, d}, {w, -15, -d}}, {1, 0, 0}, 2 * d);
  // Gables under the ridge.
  double gv = (hr - hw) / 40;
  add_face(&mb, wall, {{-w, hw, -d}, {-w, hr, 0}, {-w, hw, d}}, {0, gv, d / 40, 0, 2 * d / 40, gv}, {-1, 0, 0});
  add_face(&mb, wall, {{w, hw, d}, {w, hr, 0}, {w, hw, -d}}, {0, gv, d / 40, 0, 2 * d / 40, gv}, {1, 0, 0});
  // Roof planes with 0.5 m eaves, textured 3 m per repeat.
  double o = 5, slope = det_hypot(d + o, hr - hw + (hr - hw) * o / d) / 30;
  double eave = hw - (hr - hw) * o / d;
  add_face(&mb, roof, {{-w - o, hr, 0}, {w + o, hr, 0}, {w + o, eave, -d - o}, {-w - o, eave, -d - o}},
           {0, 0, (2 * w + 2 * o) / 30, 0, (2 * w + 2 * o) / 30, slope, 0, slope}, {0, 1, -1});
  add_face(&mb, roof, {{w + o, hr, 0}, {-w - o, hr, 0}, {-w - o, eave, d + o}, {w + o, eave, d + o}},
           {0, 0, (2 * w + 2 * o) / 30, 0, (2 * w + 2 * o) / 30, slope, 0, slope}, {0, 1, 1});
  // Undersides of the eaves, so the roof is not see-through from below.
  add_face(&mb, roof, {{-w - o, eave, -d - o}, {w + o, eave, -d - o}, {w + o, hr, 0}, {-w - o, hr, 0}},
           {0, 0, 1, 0, 1, 1, 0, 1}, {0, -1, 1});
  add_face(&mb, roof, {{w + o, eave, d + o}, {-w - o, eave, d + o}, {-w - o, hr, 0}, {w + o, hr, 0}},
           {0, 0, 1, 0, 1, 1, 0, 1}, {0, -1, -1});
  // Door in the front (-z) face.
  double dw = kind == HOUSE_BARN ? 18 : 5.5, dh = kind == HOUSE_BARN ? 32 : 21;
  add_face(&mb, door, {{-dw, dh, -d - 0.3}, {dw, dh, -d - 0.3}, {dw, 0, -d - 0.3}, {-dw, 0, -d - 0.3}},
           {0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, -1});
  return mb;
}

void mesh_shadow_triangles(const MeshBuilder& mb, Vec3 pos, double yaw, std::vector<ShadowTriangle>* out) {
  double c = det_cos(yaw), s = det_sin(yaw);
  auto place = [&](const MeshVertex& v) {
    return Vec3{pos.x + v.pos[0] * c + v.pos[2] * s, pos.y + v.pos[1], pos.z - v.pos[0] * s + v.pos[2] * c};
  };
  for (const auto& tris : mb.triangles)
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
      out->push_back({place(mb.vertices[tris[i]]), place(mb.vertices[tris[i + 1]]), place(mb.vertices[tris[i + 2]])});
}

}  // namespace worldgen
