// draw_skid_marks and draw_particles: the vertices of the tyre-mark segments
// and of the particle sprites, appended to the world vertex batch, and the
// fixed-function states they are blended with.
#include "graphics/effects_draw.h"

#include <cmath>

#include "common/vecmath.h"
#include "graphics/device.h"

namespace {

// Stage 0 wrapped, anisotropic minification (the tyre marks are seen at
// grazing angles), no mip levels; stage 1 off; no lighting; blended without
// depth writes.
void set_effect_states(PlatTexture* texture) {
  float identity[16];
  mat4_identity(identity);
  plat_gfx_set_transform(PLAT_TRANSFORM_WORLD, identity);
  begin_fixed_function_pass(&WorldBatch, PLAT_VERTEX_WORLD, texture);
  // Texture times vertex colour, wrapped, alpha-blended over the scene without depth writes.
  static const StateSetting EffectStates[] = {
      stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE),
      stage_state(0, PLAT_TSS_COLOUR_ARG2, PLAT_ARG_DIFFUSE),
      stage_state(0, PLAT_TSS_ALPHA_OP, PLAT_OP_MODULATE),
      stage_state(0, PLAT_TSS_ALPHA_ARG1, PLAT_ARG_TEXTURE),
      stage_state(0, PLAT_TSS_ALPHA_ARG2, PLAT_ARG_DIFFUSE),
      stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE),
      stage_state(0, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_WRAP),
      stage_state(0, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_WRAP),
      stage_state(0, PLAT_TSS_ADDRESS_W, PLAT_ADDRESS_WRAP),
      stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR),
      stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_ANISOTROPIC),
      stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_NONE),
      stage_state(0, PLAT_TSS_MAX_ANISOTROPY, 2),
      render_state(PLAT_RS_LIGHTING, 0),
      render_state(PLAT_RS_COLOUR_VERTEX, 1),
      render_state(PLAT_RS_ALPHA_TEST, 0),
      render_state(PLAT_RS_ALPHA_BLEND, 1),
      render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_INV_SRC_ALPHA),
      render_state(PLAT_RS_DEPTH_WRITE, 0),
      render_state(PLAT_RS_SPECULAR, 0),
  };
  set_states(EffectStates);
}

WorldVertex corner_vertex(const SkidCorner& c, float u) { return WorldVertex{c.pos[0], c.pos[1], c.pos[2], c.colour, u, 0.0f}; }

// Appends one segment when six more vertices fit the batch.
void append_segment(const SkidSegment& s, WorldVertex* out, int32_t room) {
  if (WorldBatch.count + 6 > room) return;
  skid_segment_vertices(s, out + WorldBatch.count);
  WorldBatch.count += 6;
}

// ⌊x⌋ of a value known to lie in 0 ... 256.
uint32_t whole(float x) { return x > 0.0f ? uint32_t(x) : 0u; }

}  // namespace

void skid_segment_vertices(const SkidSegment& s, WorldVertex out[6]) {
  const SkidCorner &A = s.corner[0], &B = s.corner[1], &C = s.corner[2], &D = s.corner[3];
  out[0] = corner_vertex(A, 1.0f);
  out[1] = corner_vertex(B, 0.0f);
  out[2] = corner_vertex(C, 0.0f);
  out[3] = corner_vertex(A, 1.0f);
  out[4] = corner_vertex(C, 0.0f);
  out[5] = corner_vertex(D, 1.0f);
}

void draw_skid_marks(const SkidSegment* ring, int32_t ring_count, const CarState* cars, int32_t car_count) {
  if (!ring || ring_count <= 0) return;
  if (ring_count > SkidRingSize) ring_count = SkidRingSize;
  if (!begin_world_batch()) return;
  WorldVertex* out = reinterpret_cast<WorldVertex*>(WorldBatch.write);
  // Vertices that fit after the batch's start: a ring that does not fit is
  // drawn as far as it goes rather than written past the buffer.
  int32_t room = batch_room(WorldBatch);
  for (int32_t i = 0; i < ring_count; i++) append_segment(ring[i], out, room);
  for (int32_t c = 0; cars && c < car_count && c < MaxCars; c++)
    for (const SkidMark& mark : cars[c].skid_mark)
      if (mark.state == 2) append_segment(mark.segment, out, room);
  end_batch(WorldBatch);
  if (WorldBatch.count < 3) return;
  set_effect_states(SkidTexture);
  // The vertex colour is the mark's black; its alpha fades the ends.
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_SELECT_ARG2);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(WorldBatch.first), uint32_t(WorldBatch.count / 3));
}

void particle_vertices(const Particle& p, const float R[3], const float U[3], WorldVertex out[6]) {
  // Share of the life gone, 0 ... 1 (a particle without a lifetime is at its end).
  float l = p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f;
  if (!(l >= 0.0f)) l = 0.0f;
  if (l > 1.0f) l = 1.0f;
  float growth = 3.0f * std::sqrt(l) + 1.0f;
  float s = growth * p.size;
  float t = s * std::cos(p.angle), w = s * std::sin(p.angle);
  // The sprite's centre is lifted by two thirds of its half-size, so it
  // rises from the ground as it grows.
  const float c[3] = {p.position[0], p.position[1] + 0.666f * s, p.position[2]};
  const float up[4] = {t + w, t - w, -t - w, w - t};
  const float side[4] = {w - t, t + w, t - w, -t - w};
  float P[4][3];
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) P[i][k] = c[k] + up[i] * U[k] + side[i] * R[k];

  // Fades as it ages and grows; the colour is scaled by the fade already
  // (blended with source factor one).
  float f = (1.0f - l * l * l) / growth * 0.66f;
  if (!(f >= 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  uint32_t k = whole(f * 256.0f);
  uint32_t r = ((p.colour >> 16) & 0xFF) * k / 256, g = ((p.colour >> 8) & 0xFF) * k / 256,
           b = (p.colour & 0xFF) * k / 256;
  uint32_t colour = whole(f * 255.0f) << 24 | r << 16 | g << 8 | b;

  const int corner[6] = {0, 1, 2, 0, 2, 3};
  const float u[6] = {0, 1, 1, 0, 1, 0}, v[6] = {0, 0, 1, 0, 1, 1};
  for (int i = 0; i < 6; i++) {
    const float* q = P[corner[i]];
    out[i] = WorldVertex{q[0], q[1], q[2], colour, u[i], v[i]};
  }
}

void draw_particles(const Particle* particles, int32_t table_size, int32_t active_count) {
  if (!particles || active_count <= 0) return;
  if (!begin_world_batch()) return;
  WorldVertex* out = reinterpret_cast<WorldVertex*>(WorldBatch.write);
  int32_t room = batch_room(WorldBatch);
  const float* m = Camera.CameraOrient;
  const float R[3] = {m[0], m[3], m[6]}, U[3] = {m[1], m[4], m[7]};
  for (int32_t i = 0; i < table_size && WorldBatch.count + 6 <= room; i++) {
    if (!particles[i].active) continue;
    particle_vertices(particles[i], R, U, out + WorldBatch.count);
    WorldBatch.count += 6;
  }
  end_batch(WorldBatch);
  if (WorldBatch.count < 3) return;
  set_effect_states(ParticleTexture);
  plat_gfx_set_stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_MODULATE);
  plat_gfx_set_stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_render_state(PLAT_RS_FOG, 0);
  plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ONE);
  plat_gfx_draw(PLAT_TRIANGLE_LIST, uint32_t(WorldBatch.first), uint32_t(WorldBatch.count / 3));
  plat_gfx_set_render_state(PLAT_RS_FOG, 1);
}
