// render_scene: the culling planes and visible cells, the sorted quad items,
// the ground pass with its state caches, then the sign and object passes.
#include "graphics/scene.h"

#include "common/services.h"
#include "common/sorts.h"
#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/effects_draw.h"
#include "graphics/ground_lod.h"
#include "graphics/mesh_draw.h"
#include "graphics/scenario_world.h"
#include "graphics/scene_objects.h"
#include "graphics/sky.h"

#include <algorithm>
#include <cmath>
#include <vector>

// One quad of a visible cell. The key is 64 bits wide so that each field keeps
// its whole range and no two fields overlap: bits 0-10 the visible position
// (below 2048 > 1089 entries), 11-26 the sort value + 32768 (all int16
// values), 27-32 the vertex group (below 64), 33-36 the shader type. Sorted
// ascending, the items group by type, then vertex group, then sort value,
// then distance; key >> 11 is equal exactly for quads of one type, vertex
// group and sort value.
struct QuadItem {
  uint64_t key;
  uint32_t value;  // visible entry number << 18 | quad number
  uint32_t first_index;  // the level of detail drawn: its index range
  int32_t tri_count;
};

static SortPair VisibleList[VisibleCellLimit + 1];
static float VisibleOffset[VisibleCellLimit + 1][2];  // by entry number
static int32_t VisibleCount = 0;
static std::vector<QuadItem> QuadItems;

int32_t visible_cell_count() { return VisibleCount; }

VisibleCell visible_cell(int32_t k) {
  VisibleCell c = {-1, {0, 0}, 0};
  if (k < 0 || k >= VisibleCount) return c;
  int32_t entry = VisibleList[k].value >> 16;
  c.cell = VisibleList[k].value & 0xFFFF;
  c.offset[0] = VisibleOffset[entry][0];
  c.offset[1] = VisibleOffset[entry][1];
  c.distance = VisibleList[k].key;
  return c;
}

void release_scene_lists() {
  QuadItems.clear();
  QuadItems.shrink_to_fit();
  VisibleCount = 0;
  release_object_list();
}

// floor(v) as a cell index; NaN and absurd positions give a far cell, never UB.
static int32_t cell_index(float v) {
  float f = std::floor(v);
  if (!(f > -1.0e6f)) return -1000000;
  if (f > 1.0e6f) return 1000000;
  return int32_t(f);
}

// Unit normals of the five culling planes, pointing into the view volume:
// the four sides of the view window and the camera's own forward plane.
static void culling_planes(float planes[5][3]) {
  const float* m = Camera.CameraOrient;
  const float lat[3] = {m[0], m[3], m[6]}, up[3] = {m[1], m[4], m[7]}, fwd[3] = {m[2], m[5], m[8]};
  float hw = Camera.view_w * 0.5f, hh = Camera.view_h * 0.5f, n = Camera.near;
  // Corners at near*fwd +- hw*lat +- hh*up; each side plane holds two of them.
  float c[4][3];
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};  // top-left, top-right, bottom-right, bottom-left
  for (int32_t i = 0; i < 4; i++)
    for (int32_t k = 0; k < 3; k++) c[i][k] = n * fwd[k] + sx[i] * hw * lat[k] + sy[i] * hh * up[k];
  // Going round the window clockwise as seen from the eye, a x b points inwards.
  for (int32_t i = 0; i < 4; i++) {
    vec3_cross(c[(i + 1) % 4], c[i], planes[i]);
    vec3_normalise(planes[i]);
  }
  for (int32_t k = 0; k < 3; k++) planes[4][k] = fwd[k];
}

// The cells within the view range whose spheres touch the view, nearest
// first.
static void find_visible_cells() {
  VisibleCount = 0;
  if (!Ground.grid_cells || Ground.grid_cols <= 0 || Ground.grid_rows <= 0) return;
  const float* eye = Camera.CameraPos;
  int32_t cx = cell_index(eye[0] / GridCellSize + 0.5f) + Ground.grid_cols / 2;
  int32_t cz = cell_index(eye[2] / GridCellSize + 0.5f) + Ground.grid_rows / 2;
  float planes[5][3];
  culling_planes(planes);
  bool full = false;
  for (int32_t j = cz - VisRangeVal; j <= cz + VisRangeVal && !full; j++) {
    for (int32_t i = cx - VisRangeVal; i <= cx + VisRangeVal && !full; i++) {
      int32_t di = i - cx, dj = j - cz;
      if (di * di + dj * dj > VisRangeVal * VisRangeVal) continue;
      // Beyond the grid the border cell repeats, shifted outwards by whole cells.
      float off_x = 0, off_z = 0;
      int32_t ci = i, cj = j;
      if (ci < 0) off_x = float(ci) * GridCellSize, ci = 0;
      if (cj < 0) off_z = float(cj) * GridCellSize, cj = 0;
      if (ci >= Ground.grid_cols) off_x = float(ci - Ground.grid_cols + 1) * GridCellSize, ci = Ground.grid_cols - 1;
      if (cj >= Ground.grid_rows) off_z = float(cj - Ground.grid_rows + 1) * GridCellSize, cj = Ground.grid_rows - 1;
      int32_t cell = cj * Ground.grid_cols + ci;
      if (cell >= Ground.grid_cell_count) continue;
      const GridCell& g = Ground.grid_cells[cell];
      const float d[3] = {g.centre[0] + off_x - eye[0], g.centre[1] - eye[1], g.centre[2] + off_z - eye[2]};
      bool visible = true;
      for (int32_t p = 0; p < 5 && visible; p++) visible = vec3_dot(d, planes[p]) >= -g.radius;
      if (!visible) continue;
      int32_t k = VisibleCount++;
      float dist = vec3_length(d);
      VisibleList[k].key = dist < 2.0e9f ? int32_t(dist) : 2000000000;
      VisibleList[k].value = cell | (k << 16);
      VisibleOffset[k][0] = off_x;
      VisibleOffset[k][1] = off_z;
      full = VisibleCount > VisibleCellLimit;
    }
  }
  quick_sort_pairs(VisibleList, VisibleCount);
}

// Pixels on the screen that one world unit of ground error covers at the
// nearest point of the cell's box (moved by its repeat offset): K / D with
// K = screen width / (2 tan(horizontal field of view / 2)) = px_per_w * near.
// Within the box, D counts as a hundredth of a unit.
static float cell_px_per_unit(int32_t cell, const float offset[2]) {
  if (!CellBoxes) return 0;
  const float* b = CellBoxes[cell];
  const float shift[3] = {offset[0], 0, offset[1]};
  float d2 = 0;
  for (int k = 0; k < 3; k++) {
    float e = Camera.CameraPos[k], lo = b[k] + shift[k], hi = b[3 + k] + shift[k];
    float out = e < lo ? lo - e : (e > hi ? e - hi : 0.0f);
    d2 += out * out;
  }
  return Camera.px_per_w * Camera.near / std::max(std::sqrt(d2), 0.01f);
}

// One item per quad of the visible cells, sorted by texture set, with
// the level of detail it is drawn with. A border cell repeated beyond the
// grid brings its quads once per repeat, so the list grows past the world's
// quad count rather than drop the farther repeats.
static void build_quad_items(float ground_detail_px) {
  QuadItems.clear();
  for (int32_t k = 0; k < VisibleCount; k++) {
    int32_t entry = VisibleList[k].value >> 16;
    int32_t cell = int32_t(VisibleList[k].value & 0xFFFF);
    const GridCell& g = Ground.grid_cells[cell];
    float px_per_unit = ground_detail_px > 0 ? cell_px_per_unit(cell, VisibleOffset[entry]) : 0.0f;
    for (int32_t q = g.first_quad; q < g.first_quad + g.quad_count; q++) {
      if (q < 0 || q >= Ground.quad_count) continue;
      const Quad& quad = Ground.quads[q];
      uint64_t key = uint64_t(k) | uint64_t(int32_t(quad.sort_value) + 32768) << 11 |
                     uint64_t(g.vertex_slot & 63) << 27 | uint64_t(quad_shader_type(quad)) << 33;
      QuadItem item = {key, uint32_t(entry) << 18 | uint32_t(q), 0, 0};
      choose_ground_level(q, px_per_unit, ground_detail_px, &item.first_index, &item.tri_count);
      QuadItems.push_back(item);
    }
  }
  std::sort(QuadItems.begin(), QuadItems.end(), [](const QuadItem& a, const QuadItem& b) { return a.key < b.key; });
}

static void set_stage_sampling(int32_t stage, bool clamp_linear) {
  uint32_t address = clamp_linear ? PLAT_ADDRESS_CLAMP : PLAT_ADDRESS_WRAP;
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_U, address);
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_V, address);
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_W, address);
  uint32_t filter = clamp_linear ? PLAT_FILTER_LINEAR : PLAT_FILTER_ANISOTROPIC;
  plat_gfx_set_stage_state(stage, PLAT_TSS_MAG_FILTER, filter);
  plat_gfx_set_stage_state(stage, PLAT_TSS_MIN_FILTER, filter);
  plat_gfx_set_stage_state(stage, PLAT_TSS_MIP_FILTER, PLAT_FILTER_LINEAR);
  if (!clamp_linear) {
    plat_gfx_set_stage_state(stage, PLAT_TSS_MAX_ANISOTROPY, 4);
    plat_gfx_set_stage_state_f(stage, PLAT_TSSF_MIP_LOD_BIAS, -0.5f);
  }
}

static void set_fog(bool on) {
  plat_gfx_set_render_state(PLAT_RS_FOG, on ? 1 : 0);
  plat_gfx_set_render_state(PLAT_RS_FOG_COLOUR, World.sky_colour & 0xFFFFFF);
  plat_gfx_set_render_state(PLAT_RS_RANGE_FOG, 0);
  plat_gfx_set_render_state_f(PLAT_RSF_FOG_DENSITY, FogDensity);
}

// The state of the ground pass and the camera's transforms.
static void set_ground_state() {
  set_fog(true);
  plat_gfx_set_render_state(PLAT_RS_DITHER, 1);
  plat_gfx_set_render_state(PLAT_RS_CULL, PLAT_CULL_CCW);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_TEST, 1);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_FUNC, PLAT_CMP_LESS_EQUAL);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 1);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
  plat_gfx_set_render_state(PLAT_RS_SPECULAR, 0);
  plat_gfx_set_render_state(PLAT_RS_LIGHTING, 0);
  compute_camera_matrices();
  float identity[16], vp[16], t[16];
  mat4_identity(identity);
  mat4_mul(ViewMatrix, ProjectionMatrix, vp);
  mat4_transpose(vp, t);
  plat_gfx_set_vs_constants(16, t, 4);
  plat_gfx_set_transform(PLAT_TRANSFORM_VIEW, ViewMatrix);
  plat_gfx_set_transform(PLAT_TRANSFORM_PROJECTION, ProjectionMatrix);
  plat_gfx_set_transform(PLAT_TRANSFORM_WORLD, identity);
  const float c0[4] = {2, 1, 0, 0.5f}, c21[4] = {0, 1, 0.5f, -0.5f}, c25[4] = {0, 0, 0, 0};
  const float* p = Camera.CameraPos;
  const float c20[4] = {p[0], p[1], p[2], 0};
  plat_gfx_set_vs_constants(0, c0, 1);
  plat_gfx_set_vs_constants(21, c21, 1);
  plat_gfx_set_vs_constants(20, c20, 1);
  plat_gfx_set_vs_constants(25, c25, 1);
  plat_gfx_set_texture(0, EnvCubes[0]);
  set_stage_sampling(0, true);
  for (int32_t s = 1; s <= 3; s++) set_stage_sampling(s, false);
  plat_gfx_set_indices(World.ground_index_buffer, 0);
}

// The ground pass's caches; a texture pointer or constant id of -1 / a type
// of -1 means unknown.
struct GroundCache {
  int32_t type;
  int32_t vertex_slot;
  PlatTexture* textures[4];
  bool texture_known[4];
  int32_t constants[3];  // constant id in c1-c2, c3-c4, c5-c6
  uint64_t set_key;      // key >> 11 of the texture set in force
  bool set_known;
  float offset[2];
};

static void cache_texture(GroundCache& c, int32_t stage, PlatTexture* t) {
  if (c.texture_known[stage] && c.textures[stage] == t) return;
  plat_gfx_set_texture(stage, t);
  c.textures[stage] = t;
  c.texture_known[stage] = true;
}

static PlatTexture* layer_texture(const Quad& q, int32_t layer) {
  int32_t slot = q.texture[layer];
  return slot >= 0 && slot < World.texture_count ? World.textures[slot] : nullptr;
}

// Layer constants (two registers) into block b (registers 1 + 2b, 2 + 2b).
static void cache_constants(GroundCache& c, int32_t block, const Quad& q, int32_t layer) {
  if (c.constants[block] == q.constant_id[layer]) return;
  plat_gfx_set_vs_constants(1 + 2 * block, q.layer_constants[layer], 2);
  c.constants[block] = q.constant_id[layer];
}

// The reflection types' stage 1 cube, stage 3 (cube, empty or a layer).
static void set_reflect_stages(GroundCache& c, int32_t cube1, int32_t cube3, bool layer_on_3) {
  cache_texture(c, 1, EnvCubes[cube1]);
  set_stage_sampling(1, true);
  if (cube3 >= 0) {
    cache_texture(c, 3, EnvCubes[cube3]);
    set_stage_sampling(3, true);
  } else if (layer_on_3) {
    set_stage_sampling(3, false);
  } else {
    cache_texture(c, 3, nullptr);
  }
}

static void set_up_type(GroundCache& c, int32_t type) {
  static const PlatVertexShader vs[16] = {PLAT_VS_GROUND3, PLAT_VS_GROUND_UV, PLAT_VS_REFLECT,
                                          PLAT_VS_REFLECT, PLAT_VS_REFLECT2,  PLAT_VS_REFLECT,
                                          PLAT_VS_REFLECT, PLAT_VS_REFLECT_PLANAR};
  static const PlatPixelShader ps[16] = {PLAT_PS_GROUND3,   PLAT_PS_GROUND3B,   PLAT_PS_ENV_GLOSS,
                                         PLAT_PS_GLINT,     PLAT_PS_GLINT_ENV2, PLAT_PS_GLINT_MIX,
                                         PLAT_PS_GLINT_MIX_ALPHA, PLAT_PS_GLINT_MIX_ALPHA};
  if (type <= GROUND_GLINT_MIX_PLANAR) {
    plat_gfx_set_vertex_shader(vs[type]);
    plat_gfx_set_pixel_shader(ps[type]);
  } else {
    plat_gfx_set_vertex_shader(PLAT_VS_REFLECT);
    plat_gfx_set_pixel_shader(PLAT_PS_ENV_GLOSS);
  }
  switch (type) {
    case GROUND_GLOSS: set_reflect_stages(c, 1, -1, false); break;
    case GROUND_GLINT: set_reflect_stages(c, 2, -1, false); break;
    case GROUND_GLINT_TWO_CUBES: set_reflect_stages(c, 1, 3, false); break;
    case GROUND_GLINT_MIX:
    case GROUND_GLINT_MIX_ALPHA:
    case GROUND_GLINT_MIX_PLANAR: set_reflect_stages(c, 2, -1, true); break;
    case GROUND_GLOSS_CUTOUT:
      plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 1);
      plat_gfx_set_render_state(PLAT_RS_ALPHA_FUNC, PLAT_CMP_GREATER_EQUAL);
      plat_gfx_set_render_state(PLAT_RS_ALPHA_REF, 128);
      plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
      set_reflect_stages(c, 1, -1, false);
      break;
    case GROUND_GLOSS_BLENDED:
      plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
      plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
      plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_INV_SRC_ALPHA);
      plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 0);
      plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 0);
      set_reflect_stages(c, 1, -1, false);
      break;
    default: break;
  }
  c.type = type;
}

static void bind_quad_textures(GroundCache& c, const Quad& q, int32_t type) {
  switch (type) {
    case GROUND_THREE_LAYERS:
      for (int32_t l = 0; l < 3; l++) {
        cache_texture(c, 1 + l, layer_texture(q, l));
        cache_constants(c, l, q, l);
      }
      break;
    case GROUND_THREE_LAYERS_UV:
      for (int32_t l = 0; l < 3; l++) cache_texture(c, 1 + l, layer_texture(q, l));
      cache_constants(c, 2, q, 2);
      break;
    case GROUND_GLINT_MIX:
    case GROUND_GLINT_MIX_ALPHA:
    case GROUND_GLINT_MIX_PLANAR:
      cache_texture(c, 2, layer_texture(q, 0));
      cache_texture(c, 3, layer_texture(q, 1));
      if (type == GROUND_GLINT_MIX_PLANAR) cache_constants(c, 1, q, 1);
      break;
    default: cache_texture(c, 2, layer_texture(q, 0)); break;
  }
}

// The ground pass: every quad item in key order, setting only the shader
// type, stream, textures and constants that change.
static void ground_pass() {
  GroundCache c = {};
  c.type = -1;
  c.vertex_slot = -1;
  for (int32_t& id : c.constants) id = -1;
  for (const QuadItem& item : QuadItems) {
    int32_t entry = int32_t(item.value >> 18);
    const Quad& q = Ground.quads[item.value & 0x3FFFF];
    const float* off = VisibleOffset[entry];
    if (off[0] != c.offset[0] || off[1] != c.offset[1]) {
      const float c25[4] = {off[0], 0, off[1], 0};
      plat_gfx_set_vs_constants(25, c25, 1);
      c.offset[0] = off[0];
      c.offset[1] = off[1];
    }
    int32_t type = quad_shader_type(q);
    if (!c.set_known || c.set_key != item.key >> 11) {
      SceneStatistics.state_changes++;
      c.set_key = item.key >> 11;
      c.set_known = true;
      // Types 8 to 13 have no drawing of their own; the quads of their set
      // are skipped and the next set sets its type up again.
      if (type >= GROUND_UNDRAWN_FIRST && type <= GROUND_UNDRAWN_LAST) {
        c.type = -1;
        continue;
      }
      if (type != c.type) set_up_type(c, type);
      int32_t slot = q.vertex_slot;
      if (slot != c.vertex_slot && slot >= 0 && slot < VertexGroupLimit) {
        plat_gfx_set_stream_source(World.ground_vertex_buffers[slot], sizeof(MyVtxStructE));
        c.vertex_slot = slot;
      }
      bind_quad_textures(c, q, type);
    } else if (c.type < 0) {
      continue;
    }
    const VertexGroup& group = Ground.vertex_groups[c.vertex_slot >= 0 ? c.vertex_slot : 0];
    plat_gfx_draw_indexed(PLAT_TRIANGLE_LIST, 0, uint32_t(group.count), item.first_index, uint32_t(item.tri_count));
    SceneStatistics.triangles += uint32_t(item.tri_count);
    SceneStatistics.ground_draw_calls++;
  }
}

void render_scene(const SceneFrame& frame) {
  elapsed_ms();
  find_visible_cells();
  build_quad_items(frame.ground_detail_px);
  uint32_t visibility_ms = elapsed_ms();

  // Touching the screen buffer once waits for the previous frame's draws.
  if (!frame.first_frame && ScreenBatch.buffer) {
    plat_lock_vertex_buffer(ScreenBatch.buffer, 0, 0, PLAT_LOCK_READ_ONLY);
    plat_unlock_vertex_buffer(ScreenBatch.buffer);
  }
  SceneStatistics.stage_ms[STAGE_BUFFER_WAIT] = elapsed_ms();

  plat_gfx_begin_scene();
  plat_gfx_clear(true, true, World.sky_colour & 0xFFFFFF, 1.0f);
  set_fog(true);
  draw_sky(true);
  set_ground_state();
  ground_pass();
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 0);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 1);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ONE);
  plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_ZERO);
  uint32_t ground_ms = elapsed_ms();

  draw_skid_marks(frame.skid_ring, frame.skid_count, frame.cars, frame.car_count);
  SceneStatistics.stage_ms[STAGE_SKID_MARKS] = elapsed_ms();

  begin_meshes();
  if (frame.signs_on) sign_pass(frame);
  static VisibleCell cells[VisibleCellLimit + 1];
  for (int32_t k = 0; k < VisibleCount; k++) cells[k] = visible_cell(k);
  collect_objects(cells, VisibleCount);
  visibility_ms += elapsed_ms();
  draw_objects();
  ground_ms += elapsed_ms();

  plat_gfx_set_stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE);
  for (int32_t s = 0; s < PlatStageCount; s++) plat_gfx_set_texture(s, nullptr);
  SceneStatistics.stage_ms[STAGE_VISIBILITY] = visibility_ms;
  SceneStatistics.stage_ms[STAGE_DRAW] = ground_ms;
}
