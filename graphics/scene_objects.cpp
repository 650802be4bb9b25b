// The sign pass and the object pass of render_scene: signs by their distance
// along the track, pylon rows that leave the sign's lane open, and the nearest
// placed objects drawn farthest first, billboards in runs of one set-up.
#include "graphics/scene_objects.h"

#include "common/sorts.h"
#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/mesh_draw.h"
#include "graphics/scenario_world.h"
#include "graphics/scene_frame.h"
#include "track/track.h"
#include "track/track_lookup.h"

#include <cmath>

// Pylons of a row: k = -7 ... 7, 8 world units apart; three neighbours close
// one of the five lanes.
static const int32_t PylonHalfCount = 7;
static const float PylonSpacing = 8.0f;

static SortPair* ObjectList = nullptr;  // ObjectListSize entries
static int32_t ObjectCount = 0;

int32_t collected_object_count() { return ObjectCount; }

void release_object_list() {
  delete[] ObjectList;
  ObjectList = nullptr;
  ObjectCount = 0;
}

static bool type_of(const PlacedObject& o, const ObjectType** t) {
  if (o.type < 0 || o.type >= World.object_type_count) return false;
  *t = &World.object_types[o.type];
  return true;
}

// The pylon row across the road at the sign's place on the track.
static void draw_pylon_row(const PlacedObject& o, int32_t lane, int32_t pylon_mesh) {
  int32_t i = o.track_index;
  if (!TrackPoints || i < 0 || i >= TrackPointCount) return;
  const TrackPoint& a = TrackPoints[i];
  const TrackPoint& b = TrackPoints[i + 1];  // the table holds one point more
  float t = o.track_frac;
  float M[9], C[3];
  blend_orientations(a.frame, b.frame, t, M);
  for (int32_t k = 0; k < 3; k++) C[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * t;
  const float lat[3] = {M[0], M[3], M[6]};
  for (int32_t k = -PylonHalfCount; k <= PylonHalfCount; k++) {
    if ((k + PylonHalfCount) / 3 == lane - 1) continue;
    float s = PylonSpacing * float(k);
    draw_mesh(C[0] + s * lat[0], C[1] + s * lat[1], C[2] + s * lat[2], 1.0f, M, pylon_mesh, 0);
  }
}

void sign_pass(const SceneFrame& frame) {
  for (int32_t j = 0; j < World.placed_object_count; j++) {
    const PlacedObject& o = World.placed_objects[j];
    const ObjectType* type;
    if (!type_of(o, &type) || type->SchildSpur == 0) continue;
    // Along the lap: a sign just after the lap line is near a car just
    // before it.
    float dd = std::fabs(distance_along_lap(frame.view_track_dist, o.track_dist));
    if (dd < frame.sign_view_dist) {
      if (type->Sichtbar != 0) draw_mesh(o.pos[0], o.pos[1], o.pos[2], o.scale, o.orient, type->mesh, o.shade);
      if (type->Sichtbar >= 0) draw_pylon_row(o, type->SchildSpur, frame.pylon_mesh);
    } else if (dd < EmptySignDistance && type->Sichtbar != 0) {
      draw_mesh(o.pos[0], o.pos[1], o.pos[2], o.scale, o.orient, frame.sign_mesh, o.shade);
    }
  }
}

void collect_objects(const VisibleCell* cells, int32_t count) {
  ObjectCount = 0;
  if (!ObjectList) ObjectList = new SortPair[ObjectListSize];
  const float* eye = Camera.CameraPos;
  for (int32_t k = 0; k < count && ObjectCount <= ObjectCollectLimit; k++) {
    const VisibleCell& v = cells[k];
    // A repeated border cell holds the same objects at their own place again.
    if (v.offset[0] != 0.0f || v.offset[1] != 0.0f) continue;
    const GridCell& g = Ground.grid_cells[v.cell];
    for (int32_t j = g.first_object; j < g.first_object + g.object_count && ObjectCount < ObjectListSize; j++) {
      if (j < 0 || j >= World.placed_object_count) continue;
      const PlacedObject& o = World.placed_objects[j];
      const ObjectType* type;
      if (o.no_object_pass || !type_of(o, &type) || type->SchildSpur != 0 || type->mesh < 0) continue;
      const float d[3] = {o.pos[0] - eye[0], o.pos[1] - eye[1], o.pos[2] - eye[2]};
      float dist = vec3_length(d);
      ObjectList[ObjectCount++] = {dist < 2.0e9f ? int32_t(dist) : 2000000000, j};
    }
  }
  quick_sort_pairs(ObjectList, ObjectCount);
}

// The state of a run of billboards: one merged buffer pair, turned towards
// the viewer by the vertex shader, blended without depth writes.
static void begin_billboards() {
  float vp[16], t[16];
  mat4_mul(ViewMatrix, ProjectionMatrix, vp);
  mat4_transpose(vp, t);
  plat_gfx_set_vs_constants(16, t, 4);
  plat_gfx_set_vertex_shader(PLAT_VS_BILLBOARD);
  plat_gfx_set_stream_source(World.billboard_vertex_buffer, sizeof(BillboardVertex));
  plat_gfx_set_indices(World.billboard_index_buffer, 0);
  plat_gfx_set_pixel_shader(PLAT_PS_BILLBOARD);
  plat_gfx_set_stage_state(1, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(1, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(1, PLAT_TSS_ADDRESS_W, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(1, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(1, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_INV_SRC_ALPHA);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, 0);
  plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 0);
  const float* m = Camera.CameraOrient;
  const float* p = Camera.CameraPos;
  const float c25[4] = {100.0f * m[2] - p[0], 100.0f * m[5] - p[1], 100.0f * m[8] - p[2], 0.0f};
  plat_gfx_set_vs_constants(25, c25, 1);
}

void draw_objects() {
  int32_t n = ObjectCount < ObjectDrawLimit ? ObjectCount : ObjectDrawLimit;
  SceneStatistics.objects_drawn = uint32_t(n);
  bool in_run = false;
  for (int32_t i = n - 1; i >= 0; i--) {
    int32_t j = ObjectList[i].value;
    const PlacedObject& o = World.placed_objects[j];
    const ObjectType& type = World.object_types[o.type];
    if (type.kind == BillboardKind) {
      const BillboardRange& r = World.billboard_ranges[j];
      if (r.tri_count <= 0 || r.first_tri < 0) continue;
      if (!in_run) begin_billboards();
      in_run = true;
      plat_gfx_set_texture(1, r.texture);
      plat_gfx_draw_indexed(PLAT_TRIANGLE_LIST, uint32_t(r.first_vertex), uint32_t(r.vertex_count),
                            uint32_t(3 * r.first_tri), uint32_t(r.tri_count));
      SceneStatistics.triangles += uint32_t(r.tri_count);
      forget_mesh_state_caches();
    } else {
      in_run = false;
      draw_mesh(o.pos[0], o.pos[1], o.pos[2], o.scale, o.orient, type.mesh, o.shade);
    }
  }
}
