// Meshes of the scenario's objects and of the shared sign board: the lane
// sign gantries, billboard trees and buildings. Sizes are world units (0.1 m),
// origins on the ground.
#pragma once
#include <vector>

#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/shadows.h"

namespace worldgen {

// What one of the five panels of a sign gantry shows; the texture names the
// panel faces use.
enum PanelFace { FACE_BLANK, FACE_CROSS, FACE_ARROW, FACE_NOTICE };
extern const char* const PanelTextures[4];

// A gantry over the road with one panel above each of the five lanes (lane 1
// on the left), panels facing the approaching driver (-z). Posts stand
// road_half + 1.2 m to either side.
MeshBuilder gantry_mesh(const PanelFace faces[5], double road_half_m);
// Lane-sign gantry naming lane (1 ... 5): an arrow over it, crosses over the
// others. Lane 0 is the notice sign: "!" in the middle, the rest blank.
MeshBuilder lane_sign_mesh(int lane, double road_half_m);

enum TreeKind { TREE_PINE, TREE_OAK, TREE_BIRCH, TREE_KINDS };
extern const char* const TreeNames[TREE_KINDS];
// A billboard: one quad in the x-y plane facing -z, base centred at the origin.
MeshBuilder tree_mesh(TreeKind kind);
// The tree's crown as a sphere (centre height and radius, world units at scale 1).
void tree_crown(TreeKind kind, double* centre_height, double* radius);

enum HouseKind { HOUSE_COTTAGE, HOUSE_VILLA, HOUSE_BARN, HOUSE_KINDS };
extern const char* const HouseNames[HOUSE_KINDS];
// Walls with windows, a pitched roof whose ridge runs along x, the door in
// the -z face; a plinth reaches 1.5 m below the ground.
MeshBuilder house_mesh(HouseKind kind);
// The mesh's triangles placed at pos, turned by yaw, for the shadow map.
void mesh_shadow_triangles(const MeshBuilder& mb, Vec3 pos, double yaw, std::vector<ShadowTriangle>* out);

}  // namespace worldgen
