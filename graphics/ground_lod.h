// Coarser versions of the ground for far cells, made when the scenario
// loads. Only quads of the three-layer ground (shader type 0) get them: their
// texture coordinates follow from the position, so fewer, larger triangles
// keep the textures where they are; the road, its markings and every other
// type keep their own triangles. Each level is an index list into the quad's
// own vertex group with its error in world units: the farthest any point of
// the ground, or any colour change of its vertices (layer weights, shade,
// normal), moves. The renderer draws per quad the coarsest level whose error
// covers at most a set number of pixels; the physics, the track lookup and
// the collision never read these lists.
#pragma once
#include <cstdint>
#include <vector>

#include "track/ground.h"

// Levels made per quad beyond the full detail.
const int GroundLodLevelLimit = 4;

struct QuadLod {
  int32_t level_count;                        // 0: the quad is always drawn whole
  uint32_t first_index[GroundLodLevelLimit];  // in the world index buffer
  int32_t tri_count[GroundLodLevelLimit];     // fewer with every level
  float error[GroundLodLevelLimit];           // world units, growing with the level
};

// One per quad, and the bounding box of each cell's ground (lo x y z, hi x y
// z); null without a loaded world.
extern QuadLod* QuadLods;
extern float (*CellBoxes)[6];

// While the .vtx file is read: keeps group g's full records until the build.
void keep_lod_vertices(int g, const MyVtxStructE* records, int32_t count);
// After the quads know their vertex groups: the levels of every quad and the
// cell boxes. The levels come from the file at lod_path (beside the
// scenario) when it was made from this same ground; otherwise they are made
// and the file is written (null: neither). Hands back the level index lists,
// which the world index buffer holds after the scenario's own first_index
// indices. Frees the kept vertex records. False when memory runs out.
bool build_ground_lod(const char* lod_path, uint32_t first_index, std::vector<uint16_t>* indices);
// Frees the levels, the boxes and any kept records.
void release_ground_lod();

// The index range to draw quad q with when one world unit of error covers
// px_per_unit pixels and at most max_px may be spent: the coarsest level
// whose error stays within, or the full quad.
void choose_ground_level(int32_t q, float px_per_unit, float max_px, uint32_t* first_index, int32_t* tri_count);
