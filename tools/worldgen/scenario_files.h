// The binary files of a scenario: level (.lvl), world vertices (.vtx),
// indices (.idx), grid, quads, object types, placed objects and surface
// types (.qad), and the track (.trk). The ground's triangles are sorted into
// the grid cells of 1024 world units, each cell's into quads by render path,
// and the cells into vertex groups of at most 65,535 vertices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/worldgen/terrain.h"
#include "tools/worldgen/track_design.h"

namespace worldgen {

struct ScenarioObjectType {
  std::string name;  // base name of Objects\<name>.mox
  int16_t kind;      // 3: billboard
};

struct ScenarioObject {
  int type;
  double pos[3];       // world units
  double scale;
  float orient[9];     // rows; columns lateral, up, forward
  int16_t hidden;      // not drawn in the object pass
  int16_t shade;       // drawn as lying in shadow
  double track_dist;   // world units along the track
};

struct SurfaceTypeSpec {
  std::string name;
  int16_t dust;        // hundredths
  int16_t grip_front;  // percent
  int16_t grip_rear;   // percent
  int16_t marks;       // tyre marks and smoke
};

// Texture list of the ground, in .qad order: the quads refer to these.
enum GroundTexture { TEX_ASPHALT = 0, TEX_GRASS = 1, TEX_DIRT = 2, TEX_MEADOW = 3 };
extern const char* const GroundTextureNames[4];

struct ScenarioData {
  float start_pos[3];       // world units
  float start_orient[9];
  float sun[3];             // unit vector towards the sun
  const Ground* ground;
  std::vector<ScenarioObjectType> types;
  std::vector<ScenarioObject> objects;
  std::vector<SurfaceTypeSpec> surfaces;
  int16_t texture_surface[4];  // surface type of each ground texture
};

struct ScenarioBytes {
  std::string lvl, vtx, idx, qad;
  int vertex_groups = 0, quads = 0, cells = 0, triangles = 0;
};

// False with a message when a limit of the formats is exceeded.
bool build_scenario_files(const ScenarioData& data, ScenarioBytes* files, std::string* error);
// The track file of a design: its points with frames, distances and radii.
std::string trk_bytes(const TrackDesign& design);
// Packing of a 0 ... 1 layer weight or shade into a vertex colour byte: the
// renderer reads clamp(8 c - 3.5, 0, 1) of the byte c / 255, so 111 is none
// and 144 full.
uint8_t weight_byte(float w);

}  // namespace worldgen
