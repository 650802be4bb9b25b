// The ground tables' storage; the scenario loader fills them.
#include "track/ground.h"

int32_t grid_cols = 0, grid_rows = 0;
GridCell* grid_cells = nullptr;
int32_t grid_cell_count = 0;
Quad* quads = nullptr;
int32_t quad_count = 0;
VertexGroup vertex_groups[VertexGroupLimit];
uint16_t* world_indices = nullptr;
int32_t world_index_count = 0;
float (*tri_normals)[3] = nullptr;
int32_t tri_normal_count = 0;
uint32_t texture_average_colour[ScenarioTextureLimit];

SurfaceType surface_types[SurfaceTypeLimit];
int32_t surface_type_count = 0;
int16_t texture_surface[ScenarioTextureLimit];

const int GroundLayerCount[16] = {3, 3, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1};
