// draw_sky: where the rays through the corners of the view window meet the
// cloud layer, the convex polygon they span (cut at the layer's reach), and
// the sun sprite, all as screen-space vertices of one screen batch.
#include "graphics/sky.h"

#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/scenario_world.h"
#include "graphics/scene_frame.h"

#include <cmath>

namespace {

const float CloudTextureScale = 0.0001f;  // texture repeats per world unit
const float SunDistance = 30000.0f;
const float SunHalfSize = 16000.0f;       // world units at SunDistance
const uint32_t SunColour = 0x00FF8040;
const uint32_t CloudColour = 0x00FFFFFF;

struct Axes {
  float lat[3], up[3], fwd[3];
};

Axes camera_axes() {
  const float* m = Camera.CameraOrient;
  return {{m[0], m[3], m[6]}, {m[1], m[4], m[7]}, {m[2], m[5], m[8]}};
}

// Screen position of an offset d from the eye; depth along the view.
void project(const Axes& a, const float d[3], float* x, float* y, float* depth) {
  *depth = vec3_dot(d, a.fwd);
  float k = Camera.near / *depth;
  *x = Camera.screen_w * 0.5f - 0.5f + k * vec3_dot(d, a.lat) * Camera.px_per_w;
  *y = Camera.screen_h * 0.5f - 0.5f - k * vec3_dot(d, a.up) * Camera.px_per_h;
}

// The cloud vertex of a point H of the layer.
ScreenVertex cloud_vertex(const Axes& a, const float H[3]) {
  const float* eye = Camera.CameraPos;
  const float d[3] = {H[0] - eye[0], H[1] - eye[1], H[2] - eye[2]};
  ScreenVertex v = {};
  float depth;
  project(a, d, &v.x, &v.y, &depth);
  v.z = 1.0f;
  v.rhw = Camera.near / depth;
  v.diffuse = CloudColour;
  v.u = H[0] * CloudTextureScale;
  v.v = H[2] * CloudTextureScale;
  return v;
}

struct CornerRay {
  float r[3];     // from the eye through the corner
  bool counts;    // rises and meets the layer within its reach
  float reach;    // horizontal length of r
};

// The edge point where the layer's hit reaches CloudRadius, with the ray's
// height and horizontal reach taken as linear along the edge from A (the
// corner that counts) to B.
ScreenVertex edge_vertex(const Axes& a, const CornerRay& A, const CornerRay& B, float e) {
  float da = B.r[1] - A.r[1], dout = B.reach - A.reach;
  float s = (CloudRadius * A.r[1] - e * A.reach) / (e * dout - CloudRadius * da);
  float r[3];
  for (int k = 0; k < 3; k++) r[k] = A.r[k] + s * (B.r[k] - A.r[k]);
  float t = e / r[1];
  const float* eye = Camera.CameraPos;
  const float H[3] = {eye[0] + t * r[0], eye[1] + t * r[1], eye[2] + t * r[2]};
  return cloud_vertex(a, H);
}

void set_cloud_state(bool fog_on) {
  plat_gfx_set_render_state(PLAT_RS_FOG, fog_on ? 1 : 0);
  plat_gfx_set_render_state(PLAT_RS_RANGE_FOG, 0);
  plat_gfx_set_render_state(PLAT_RS_FOG_COLOUR, World.sky_colour & 0xFFFFFF);
  plat_gfx_set_render_state_f(PLAT_RSF_FOG_DENSITY, FogDensity);
  // Opaque, unlit, behind everything: no depth test or write.
  static const StateSetting CloudStates[] = {
      render_state(PLAT_RS_ALPHA_BLEND, 0),
      render_state(PLAT_RS_ALPHA_TEST, 0),
      render_state(PLAT_RS_SPECULAR, 0),
      render_state(PLAT_RS_LIGHTING, 0),
      render_state(PLAT_RS_DEPTH_WRITE, 0),
      render_state(PLAT_RS_DEPTH_TEST, 0),
  };
  set_states(CloudStates);
  begin_fixed_function_pass(&ScreenBatch, PLAT_VERTEX_SCREEN, World.cloud_texture);
  // The cloud texture as it is.
  static const StateSetting CloudTextureStates[] = {
      stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_SELECT_ARG1),
      stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE),
      stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_CURRENT),
      stage_state(0, PLAT_TSS_ALPHA_OP, PLAT_OP_DISABLE),
      stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE),
  };
  set_states(CloudTextureStates);
  plat_gfx_set_stage_state(0, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(0, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(0, PLAT_TSS_ADDRESS_W, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_ANISOTROPIC);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MAX_ANISOTROPY, 2);
}

// The sun's four corners after the cloud vertices; false when it is behind
// the camera or off the screen by more than its size.
bool sun_quad(const Axes& a, ScreenVertex out[4]) {
  const float S[3] = {SunDir[0] * SunDistance, SunDir[1] * SunDistance, SunDir[2] * SunDistance};
  float depth = vec3_dot(S, a.fwd);
  if (!(depth > 0.1f)) return false;
  float sx, sy;
  project(a, S, &sx, &sy, &depth);
  float k = Camera.near / depth;
  float hx = SunHalfSize * k * Camera.px_per_w, hy = SunHalfSize * k * Camera.px_per_h;
  if (!(-hx < sx && sx < Camera.screen_w + hx && -hy < sy && sy < Camera.screen_h + hy)) return false;
  const float cx[4] = {-1, 1, 1, -1}, cy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; i++) {
    out[i] = ScreenVertex{sx + cx[i] * hx, sy + cy[i] * hy, 0.0f, 1.0f, SunColour, 0, (cx[i] + 1) * 0.5f,
                          (cy[i] + 1) * 0.5f};
  }
  return true;
}

void draw_sun(int32_t first) {
  plat_gfx_set_render_state(PLAT_RS_FOG, 0);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ONE);
  plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, World.desert_flag ? PLAT_BLEND_ONE : PLAT_BLEND_INV_SRC_COLOUR);
  plat_gfx_set_texture(0, SunTexture);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, World.desert_flag ? PLAT_OP_MODULATE : PLAT_OP_SELECT_ARG1);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_DIFFUSE);
  plat_gfx_set_stage_state(0, PLAT_TSS_ALPHA_OP, PLAT_OP_DISABLE);
  plat_gfx_set_stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE);
  plat_gfx_set_stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_NONE);
  plat_gfx_draw(PLAT_TRIANGLE_FAN, uint32_t(first), 2);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
  plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_ZERO);
}

}  // namespace

void draw_sky(bool fog_on) {
  if (!begin_screen_batch()) return;
  if (batch_room(ScreenBatch) < 12) {
    end_batch(ScreenBatch);
    return;
  }
  ScreenVertex* out = reinterpret_cast<ScreenVertex*>(ScreenBatch.write);
  Axes a = camera_axes();
  const float* eye = Camera.CameraPos;
  float hw = Camera.view_w * 0.5f, hh = Camera.view_h * 0.5f;
  const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
  // Height of the layer above the eye; the eye is expected below it, a ray
  // that would meet it behind the eye does not count.
  float e = CloudHeight - eye[1];
  CornerRay rays[4];
  ScreenVertex corner_vertex[4];
  for (int i = 0; i < 4; i++) {
    CornerRay& c = rays[i];
    for (int k = 0; k < 3; k++) c.r[k] = Camera.near * a.fwd[k] + sx[i] * hw * a.lat[k] + sy[i] * hh * a.up[k];
    c.reach = std::sqrt(c.r[0] * c.r[0] + c.r[2] * c.r[2]);
    c.counts = false;
    if (c.r[1] > 0.0f) {
      float t = e / c.r[1];
      c.counts = t > 0.0f && t * c.reach < CloudRadius;
      if (c.counts) {
        const float H[3] = {eye[0] + t * c.r[0], eye[1] + t * c.r[1], eye[2] + t * c.r[2]};
        corner_vertex[i] = cloud_vertex(a, H);
      }
    }
  }
  int32_t n = 0;
  for (int i = 0; i < 4; i++) {
    const CornerRay& A = rays[i];
    const CornerRay& B = rays[(i + 1) % 4];
    if (A.counts) out[n++] = corner_vertex[i];
    if (A.counts != B.counts) out[n++] = A.counts ? edge_vertex(a, A, B, e) : edge_vertex(a, B, A, e);
  }
  ScreenBatch.count = n;
  ScreenVertex sun[4];
  bool with_sun = n >= 3 && sun_quad(a, sun);
  if (with_sun) {
    for (int i = 0; i < 4; i++) out[n + i] = sun[i];
    ScreenBatch.count = n + 4;
  }
  end_batch(ScreenBatch);
  if (n < 3) return;
  set_cloud_state(fog_on);
  plat_gfx_draw(PLAT_TRIANGLE_FAN, uint32_t(ScreenBatch.first), uint32_t(n - 2));
  if (with_sun) draw_sun(ScreenBatch.first + n);
}
