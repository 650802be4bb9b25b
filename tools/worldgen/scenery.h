// What stands in the world: the object types of the scenario and their
// placements (sign gantries at their track distances, a few buildings beside
// the road, billboard trees in clumps), and what they cast into the shadow map.
#pragma once
#include <vector>

#include "tools/worldgen/scenario_files.h"
#include "tools/worldgen/shadows.h"
#include "tools/worldgen/terrain.h"
#include "tools/worldgen/track_description.h"
#include "tools/worldgen/track_design.h"

namespace worldgen {

// Object type numbers: the six sign types first (in the order of
// SignTypeNames), then the trees, then the buildings.
const int TypeFirstTree = 6;
const int TypeFirstHouse = 9;

struct Scenery {
  std::vector<ScenarioObjectType> types;
  std::vector<ScenarioObject> objects;
  std::vector<ShadowTriangle> shadow_triangles;
  std::vector<ShadowSphere> shadow_spheres;
  int signs = 0, trees = 0, houses = 0;
};

void place_scenery(const TrackDescription& desc, const TrackDesign& design, const TerrainShape& shape, Scenery* out);
// Orientation rows for a heading (radians from +z towards +x): columns
// lateral (cos h, 0, -sin h), up, forward (sin h, 0, cos h).
void heading_orientation(double heading, float m[9]);

}  // namespace worldgen
