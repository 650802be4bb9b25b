// Tyre marks and particles on the memory device: the vertices they write into
// the world batch (read back from the buffer), which segments are drawn (the
// open wheel segments only once a segment is committed), the particle corners,
// growth and fade bytes, and the states of both draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/effects_draw.h"
#include "support/scenario_fixture.h"

namespace {

struct EffectsDrawTest : testing::Test {
  ScenarioWorkdir w;
  PlatTexture* skid = nullptr;
  PlatTexture* particle = nullptr;
  PlatTexture *saved_skid = nullptr, *saved_particle = nullptr;
  CarState cars[3] = {};

  void SetUp() override {
    ASSERT_TRUE(w.device);
    // Textures of our own, so the draws show which one they bound.
    skid = plat_create_texture(4, 4, 1, PLAT_FORMAT_A8R8G8B8);
    particle = plat_create_texture(4, 4, 1, PLAT_FORMAT_A8R8G8B8);
    saved_skid = SkidTexture, saved_particle = ParticleTexture;
    SkidTexture = skid, ParticleTexture = particle;
    // The camera heads along +x: lateral axis -z, up +y.
    const float dir[3] = {1, 0, 0};
    orientation_from_direction(dir, Camera.CameraOrient);
    compute_camera_matrices();
  }
  void TearDown() override {
    SkidTexture = saved_skid, ParticleTexture = saved_particle;
    plat_texture_release(skid);
    plat_texture_release(particle);
  }

  template <typename Fn>
  std::vector<PlatDrawRecord> record(Fn fn) {
    plat_gfx_headless_record_draws(true);
    fn();
    std::vector<PlatDrawRecord> d(plat_gfx_headless_draws(), plat_gfx_headless_draws() + plat_gfx_headless_draw_count());
    plat_gfx_headless_record_draws(false);
    return d;
  }
  // The vertices a draw took from the world batch.
  std::vector<WorldVertex> vertices_of(const PlatDrawRecord& d) {
    std::vector<WorldVertex> v(size_t(d.vertex_count));
    const void* p = plat_lock_vertex_buffer(WorldBatch.buffer, 0, 0, PLAT_LOCK_READ_ONLY);
    if (p && !v.empty())
      memcpy(v.data(), static_cast<const uint8_t*>(p) + size_t(d.first_vertex) * sizeof(WorldVertex),
             v.size() * sizeof(WorldVertex));
    plat_unlock_vertex_buffer(WorldBatch.buffer);
    return v;
  }
};

// A segment whose corner k lies at (base + k, 0, 10 base) with alpha a_k.
SkidSegment segment(float base) {
  SkidSegment s = {};
  for (int k = 0; k < 4; k++) {
    s.corner[k].pos[0] = base + float(k);
    s.corner[k].pos[2] = 10.0f * base;
    s.corner[k].colour = uint32_t(0x10 * (k + 1)) << 24;
  }
  return s;
}

void expect_segment(const WorldVertex* v, const SkidSegment& s) {
  // (A, B, C) and (A, C, D); u 1 on the A-D side, v 0.
  const int corner[6] = {0, 1, 2, 0, 2, 3};
  const float u[6] = {1, 0, 0, 1, 0, 1};
  for (int i = 0; i < 6; i++) {
    const SkidCorner& c = s.corner[corner[i]];
    EXPECT_EQ(v[i].x, c.pos[0]) << i;
    EXPECT_EQ(v[i].z, c.pos[2]) << i;
    EXPECT_EQ(v[i].colour, c.colour) << i;
    EXPECT_EQ(v[i].u, u[i]) << i;
    EXPECT_EQ(v[i].v, 0.0f) << i;
  }
}

Particle particle_at(float age, float lifetime, float angle, uint32_t colour) {
  Particle p = {};
  p.active = 1;
  p.position[0] = 10, p.position[1] = 20, p.position[2] = 30;
  p.size = 2.0f;
  p.lifetime = lifetime;
  p.age = age;
  p.angle = angle;
  p.colour = colour;
  return p;
}

}  // namespace

TEST_F(EffectsDrawTest, SkidMarksDrawTheRingThenTheOpenSegmentsOfTheCarsInUse) {
  SkidSegment ring[2] = {segment(1), segment(2)};
  cars[0].skid_mark[1].state = 2;  // open: drawn
  cars[0].skid_mark[1].segment = segment(3);
  cars[0].skid_mark[2].state = 1;  // only started: nothing to draw
  cars[0].skid_mark[2].segment = segment(4);
  cars[1].skid_mark[3].state = 2;
  cars[1].skid_mark[3].segment = segment(5);
  cars[2].skid_mark[0].state = 2;  // a slot beyond the cars in use
  cars[2].skid_mark[0].segment = segment(6);

  std::vector<PlatDrawRecord> d = record([&] { draw_skid_marks(ring, 2, cars, 2); });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FALSE(d[0].indexed);
  EXPECT_EQ(d[0].stream, WorldBatch.buffer);
  EXPECT_EQ(d[0].primitive_count, 8u);
  ASSERT_EQ(d[0].vertex_count, 24u);
  std::vector<WorldVertex> v = vertices_of(d[0]);
  const float bases[4] = {1, 2, 3, 5};
  for (int s = 0; s < 4; s++) {
    SCOPED_TRACE(s);
    expect_segment(&v[size_t(s) * 6], segment(bases[s]));
  }

  // States: vertex colour (black with the mark's alpha), alpha = texture x
  // vertex, blended over the ground without depth writes.
  EXPECT_EQ(d[0].vs, PLAT_VS_NONE);
  EXPECT_EQ(d[0].ps, PLAT_PS_NONE);
  EXPECT_EQ(d[0].vertex_format, PLAT_VERTEX_WORLD);
  EXPECT_EQ(d[0].stride, 24u);
  EXPECT_EQ(d[0].textures[0], skid);
  EXPECT_EQ(d[0].stage0[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_SELECT_ARG2));
  EXPECT_EQ(d[0].stage0[PLAT_TSS_COLOUR_ARG2], uint32_t(PLAT_ARG_DIFFUSE));
  EXPECT_EQ(d[0].stage0[PLAT_TSS_ALPHA_OP], uint32_t(PLAT_OP_MODULATE));
  EXPECT_EQ(d[0].stage1[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_DISABLE));
  EXPECT_EQ(d[0].alpha_blend, 1u);
  EXPECT_EQ(d[0].src_blend, uint32_t(PLAT_BLEND_SRC_ALPHA));
  EXPECT_EQ(d[0].dest_blend, uint32_t(PLAT_BLEND_INV_SRC_ALPHA));
  EXPECT_EQ(d[0].depth_write, 0u);
  EXPECT_EQ(d[0].specular, 0u);
}

TEST_F(EffectsDrawTest, OpenSegmentsWaitForTheFirstCommittedOne) {
  SkidSegment ring[1] = {segment(1)};
  cars[0].skid_mark[0].state = 2;
  cars[0].skid_mark[0].segment = segment(3);
  EXPECT_TRUE(record([&] { draw_skid_marks(ring, 0, cars, 1); }).empty());
  EXPECT_TRUE(record([&] { draw_skid_marks(nullptr, 0, cars, 1); }).empty());
  std::vector<PlatDrawRecord> d = record([&] { draw_skid_marks(ring, 1, cars, 1); });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].vertex_count, 12u);
}

TEST_F(EffectsDrawTest, AFullRingAndEveryParticleFitTheWorldBufferInOneFrame) {
  end_frame();  // both batches from vertex 0, as at the start of a frame
  std::vector<SkidSegment> ring(size_t(SkidRingSize), segment(1));
  std::vector<Particle> particles(size_t(ParticleLimit), particle_at(0.5f, 2.0f, 0.0f, 0xD8D8D8));
  std::vector<PlatDrawRecord> d = record([&] {
    draw_skid_marks(ring.data(), SkidRingSize, nullptr, 0);
    draw_particles(particles.data(), ParticleLimit, ParticleLimit);
  });
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].vertex_count, uint32_t(SkidRingSize * 6));
  EXPECT_EQ(d[1].vertex_count, uint32_t(ParticleLimit * 6));
  EXPECT_EQ(d[1].first_vertex, uint32_t(SkidRingSize * 6));
  EXPECT_LE(d[1].first_vertex + d[1].vertex_count, uint32_t(WorldBatch.capacity));
  end_frame();
}

TEST_F(EffectsDrawTest, ParticlesFaceTheCameraGrowAndFade) {
  const float s3 = 3.0f;
  struct Case {
    const char* what;
    Particle p;
    float s;           // half-size drawn
    float t, w;        // s cos(angle), s sin(angle)
    uint32_t colour;
  };
  const Case cases[] = {
      // Birth: size 2, fade 0.66: bytes x 168 / 256, alpha 168.
      {"new", particle_at(0, 4, 0, 0xD8D8D8), 2, 2, 0, 0xA88D8D8D},
      // A quarter through its life: grown 2.5 times, fade 0.259875.
      {"quarter", particle_at(1, 4, 0, 0xFF8040), 5, 5, 0, 0x42412110},
      // Turned a quarter: the corners move round.
      {"turned", particle_at(0, 4, 1.5707964f, 0xFFFFFF), 2, 2 * std::cos(1.5707964f), 2, 0xA8A7A7A7},
      // At its end: four times its birth size and transparent.
      {"end", particle_at(4 * 0.99999f, 4, 0, 0xFFFFFF), 2 * (s3 * std::sqrt(0.99999f) + 1), 2 * (s3 * std::sqrt(0.99999f) + 1), 0, 0},
  };
  // Camera lateral axis R = -z, up U = +y.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Particle table[3] = {c.p, c.p, c.p};
    table[0].active = 0;  // only the live ones are drawn
    table[2].position[0] = 50;
    std::vector<PlatDrawRecord> d = record([&] { draw_particles(table, 3, 2); });
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertex_count, 12u);
    std::vector<WorldVertex> v = vertices_of(d[0]);
    // Corner offsets (up, lateral): P0 (t + w, w - t), P1 (t - w, t + w),
    // P2 (-t - w, t - w), P3 (w - t, -t - w), about a centre lifted by 0.666 s.
    const float up[4] = {c.t + c.w, c.t - c.w, -c.t - c.w, c.w - c.t};
    const float lat[4] = {c.w - c.t, c.t + c.w, c.t - c.w, -c.t - c.w};
    const int corner[6] = {0, 1, 2, 0, 2, 3};
    const float u[6] = {0, 1, 1, 0, 1, 0}, vv[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; i++) {
      int k = corner[i];
      EXPECT_NEAR(v[size_t(i)].x, 10.0f, 1e-4) << i;
      EXPECT_NEAR(v[size_t(i)].y, 20.0f + 0.666f * c.s + up[k], 1e-4) << i;
      EXPECT_NEAR(v[size_t(i)].z, 30.0f - lat[k], 1e-4) << i;
      EXPECT_EQ(v[size_t(i)].u, u[i]) << i;
      EXPECT_EQ(v[size_t(i)].v, vv[i]) << i;
      if (c.colour != 0) {
        EXPECT_EQ(v[size_t(i)].colour, c.colour) << i;
      } else {
        EXPECT_LE(v[size_t(i)].colour >> 24, 1u) << i;  // almost transparent
      }
    }
    EXPECT_NEAR(v[6].x, 50.0f, 1e-4);  // the second live particle follows
  }
}

TEST_F(EffectsDrawTest, ParticleStatesAndFogBackOnAfter) {
  Particle p = particle_at(0, 2, 0, 0xD8D8D8);
  plat_gfx_set_render_state(PLAT_RS_FOG, 1);
  std::vector<PlatDrawRecord> d = record([&] { draw_particles(&p, 1, 1); });
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].textures[0], particle);
  EXPECT_EQ(d[0].vs, PLAT_VS_NONE);
  EXPECT_EQ(d[0].vertex_format, PLAT_VERTEX_WORLD);
  EXPECT_EQ(d[0].stage0[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_MODULATE));
  EXPECT_EQ(d[0].stage0[PLAT_TSS_ALPHA_OP], uint32_t(PLAT_OP_MODULATE));
  EXPECT_EQ(d[0].fog, 0u);
  EXPECT_EQ(d[0].alpha_blend, 1u);
  EXPECT_EQ(d[0].src_blend, uint32_t(PLAT_BLEND_ONE));  // the colour is faded already
  EXPECT_EQ(d[0].dest_blend, uint32_t(PLAT_BLEND_INV_SRC_ALPHA));
  EXPECT_EQ(d[0].depth_write, 0u);
  EXPECT_EQ(plat_gfx_render_state(PLAT_RS_FOG), 1u);

  // Nothing live, nothing drawn; a particle without a lifetime is at its end
  // (transparent), not NaN.
  EXPECT_TRUE(record([&] { draw_particles(&p, 1, 0); }).empty());
  p.lifetime = 0;
  d = record([&] { draw_particles(&p, 1, 1); });
  ASSERT_EQ(d.size(), 1u);
  std::vector<WorldVertex> v = vertices_of(d[0]);
  EXPECT_EQ(v[0].colour >> 24, 0u);
  EXPECT_TRUE(std::isfinite(v[0].y));
}
