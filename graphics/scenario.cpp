// Loading and releasing the world of a scenario: the stages in their order,
// with their progress lines and memory reports.
#include "graphics/scenario.h"

#include "app/services.h"
#include "graphics/scenario_load.h"
#include "graphics/shadow_map.h"
#include "graphics/texture.h"
#include "graphics/track.h"
#include "platform/plat_os.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

int32_t grid_cols = 0, grid_rows = 0;
GridCell* grid_cells = nullptr;
int32_t grid_cell_count = 0;
Quad* quads = nullptr;
int32_t quad_count = 0;
VertexGroup vertex_groups[VertexGroupLimit];
uint16_t* world_indices = nullptr;
int32_t world_index_count = 0;
PlatIndexBuffer* world_index_buffer = nullptr;
float (*tri_normals)[3] = nullptr;
int32_t tri_normal_count = 0;
SortPair* quad_sort_list = nullptr;

PlatTexture* scenario_textures[ScenarioTextureLimit];
int32_t scenario_texture_count = 0;
uint32_t texture_average_colour[ScenarioTextureLimit];

char scenario_name[256] = "";
bool desert_flag = false;
uint32_t sky_colour = 0x405080;
PlatTexture* cloud_texture = nullptr;
float start_pos[3] = {0, 0, 0};
float start_orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

static const uint32_t DesertSky = 0xC06830;  // orange
static const uint32_t NormalSky = 0x405080;
// Bytes to megabytes (2^-20).
static const double BytesToMb = 1.0 / 1048576.0;

bool scenario_path(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, 256, format, args);
  va_end(args);
  return n >= 0 && n < 256;
}

void report_damaged_file(const char* path) { debug_printf("Loading \"%s\" failed !\n", path); }
