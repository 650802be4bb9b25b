// The ground of a scenario: rolling terrain on the grid of 1024-unit cells,
// cut away along the road and replaced there by two ribbons that follow the
// track, the asphalt and the grass verges on either side. Everything is in
// world units (0.1 m) on writing; the shape functions take metres.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/track_design.h"

namespace worldgen {

// Metres of road laid on beyond each end of an open road: the track (and the
// drive) ends at the road's end, but the cars there, and the driver's car
// standing at the beginning, need ground under all their wheels.
const double RoadRunOut = 100;
// The centre line the ground is built along: the track's, on an open road
// continued straight beyond both ends by RoadRunOut.
CurvePoint ground_line_at(const TrackDesign& design, double s);
// Distances along the track (metres) of the ground's cross-sections: the
// track points, then the loop's full length on a closed track, or the
// run-outs before and after an open road.
std::vector<double> ground_line_s(const TrackDesign& design);

// Nearest distance from the designed centre line, for points of the plane.
struct CentreLineField {
  double bucket = 32;                // metres per bucket
  double x0 = 0, z0 = 0;             // corner of the bucket grid
  int nx = 0, nz = 0;
  // Centre-line polyline (with an open road's run-outs), every 2 m, and its
  // distance along the track (negative and beyond the length on the run-outs).
  std::vector<double> px, pz, ps;
  std::vector<std::vector<int>> buckets;  // polyline segments touching each bucket
};
void build_centre_line_field(const TrackDesign& design, CentreLineField* field);
// Metres from (x, z) to the centre line, at most cap (cap when farther).
double centre_line_distance(const CentreLineField& field, double x, double z, double cap);
// Distance along the track (metres) of the centre-line point nearest (x, z),
// searched within cap; -1 when none lies that near.
double centre_line_nearest_s(const CentreLineField& field, double x, double z, double cap);

enum GroundKind {
  GROUND_TERRAIN = 0,  // three-layer ground: grass, dirt, meadow
  GROUND_ROAD = 1,     // asphalt
};

struct GroundVertex {
  double x, y, z;   // world units
  Vec3 normal;
  float u, v;       // texture coordinates (road: across 0 ... 1 and along)
  float w2, w3;     // weights of ground layers 2 (dirt) and 3 (meadow), 0 ... 1
  float shade;      // share of the sun's light removed, 0 ... 1
};

struct GroundTriangle {
  uint32_t v[3];  // faces up: (v1 - v0) x (v2 - v0) has a positive y
  int kind;
};

// Widths across the road, metres from the centre line.
struct RoadProfile {
  double road_half;    // edge of the asphalt
  double cut;          // no terrain triangle has a corner nearer than this
  double verge_outer;  // end of the verge ribbon (it dips below the terrain there)
};

struct Ground {
  int cols = 0, rows = 0;    // grid cells along x and z
  RoadProfile profile;
  double dash_cycle = 9;     // metres of one dash and gap of the lane lines
  std::vector<GroundVertex> vertices;
  std::vector<GroundTriangle> triangles;
};

struct TerrainShape {
  uint32_t seed;
  double hills;              // metres
  int cols, rows;            // grid
  RoadProfile profile;
  const CentreLineField* field;
};
// Height of the terrain surface in metres at (x, z) metres (not the road).
double terrain_height(const TerrainShape& shape, double x, double z);
// Layer weights of the terrain at (x, z) metres: dirt patches and meadow.
void terrain_weights(const TerrainShape& shape, double x, double z, float* w2, float* w3);
// Height of the built ground mesh at (x, z) metres where it is terrain (the
// triangles of its 6.4 m squares), for standing objects on it.
double terrain_mesh_height(const TerrainShape& shape, double x, double z);
// Metres from (x, z) to the outer edge of the grid.
double grid_edge_distance(const TerrainShape& shape, double x, double z);

// Grid size for a track: odd numbers of cells, the track centred, with room
// around it.
void grid_for_track(const TrackDesign& design, const RoadProfile& profile, int* cols, int* rows);
RoadProfile road_profile(double road_width);

// Builds terrain and ribbons.
void build_ground(const TrackDesign& design, const TerrainShape& shape, Ground* ground);

}  // namespace worldgen
