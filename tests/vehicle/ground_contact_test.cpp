// The ground under the wheels: colour and surface type blended from the
// vertex weights, the wheel rays with their start and end, the surface grip
// and dust factors, and the ground frames; on small worlds made by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vehicle/car_state.h"
#include "vehicle/ground_contact.h"
#include "vehicle/ground_world.h"
#include "vehicle/world_collision.h"

namespace {

// A blend word with the given layer-2 and layer-3 weight bytes (red and
// green) and a shade byte that must not matter.
uint32_t weights(int layer2, int layer3) { return 0x7F000000u | uint32_t(layer2) << 16 | uint32_t(layer3) << 8 | 0x5Au; }

const uint32_t Colours[4] = {0x000000, 0xFF8000, 0x00FF40, 0x102030};

// One upward triangle V0 = (0, 0, 0), V1 = (0, 0, 100), V2 = (100, 0, 0)
// with blend words b0, b1, b2, textures slots 0, 1, 2, the given shader type.
GroundWorld blend_triangle(uint32_t b0, uint32_t b1, uint32_t b2, int shader) {
  GroundWorld g;
  GroundQuad& q = g.add(0, {GroundTri{{V3{0, 0, 0}, V3{0, 0, 100}, V3{100, 0, 0}}, {b0, b1, b2}}});
  q.flags = int16_t(shader << 4);
  g.surfaces = {{"A", {0, 100, 100, 0, 0, 1}, 0}, {"B", {0, 100, 100, 0, 0, 1}, 0}, {"C", {0, 100, 100, 0, 0, 1}, 0}};
  g.texture_surface[0] = 0;
  g.texture_surface[1] = 1;
  g.texture_surface[2] = 2;
  return g;
}

GroundContact contact_at(float u, float v) {
  GroundContact c{};
  c.quad = 0;
  c.tri = 0;
  c.u = u;
  c.v = v;
  return c;
}

}  // namespace

// Weight bytes: 112 and below give no weight, 144 and above full weight 255;
// the dominant texture switches above 128. Layer 2 is the red byte, layer 3
// the green byte; layer 3 is mixed after layer 2.
TEST(SurfaceAt, BlendWeightBytesAndLayers) {
  struct Case {
    const char* name;
    int shader;
    int layer2, layer3;
    int texture;
    uint32_t colour;
  };
  const Case cases[] = {
      {"no weights", 0, 112, 112, 0, 0x000000},
      {"below 112", 0, 0, 100, 0, 0x000000},
      {"layer 2 full at 144", 0, 144, 112, 1, 0xFF8000},
      {"layer 2 full above 144", 0, 200, 0, 1, 0xFF8000},
      // 8 x 128 - 896 = 128: half-way, not yet dominant; (128 x 255) / 255 = 128
      {"layer 2 at 128", 0, 128, 112, 0, 0x804000},
      // 8 x 129 - 896 = 136 > 128: dominant; 136 x 255 / 255 and 136 x 128 / 255 = 68
      {"layer 2 at 129", 0, 129, 112, 1, 0x884400},
      {"layer 3 full", 0, 112, 144, 2, 0x00FF40},
      {"both full: layer 3 mixed last", 0, 144, 144, 2, 0x00FF40},
      // layer 2 full, then layer 3 at 128: (128 k + 127 c) / 255 per channel
      {"layer 2 full, layer 3 half", 0, 144, 128, 1, (((127 * 0xFF) / 255) << 16) | (((128 * 0xFF + 127 * 0x80) / 255) << 8) | ((128 * 0x40) / 255)},
      {"shader 1 has three layers too", 1, 112, 144, 2, 0x00FF40},
      {"shader 2 has one layer", 2, 144, 144, 0, 0x000000},
      {"shader 5 has two layers", 5, 112, 144, 0, 0x000000},
      {"shader 7 has two layers", 7, 144, 144, 1, 0xFF8000},
      {"shader 15 has one layer", 15, 144, 144, 0, 0x000000},
  };
  for (const Case& c : cases) {
    ScenarioWorkdir w;
    uint32_t b = weights(c.layer2, c.layer3);
    ASSERT_TRUE(blend_triangle(b, b, b, c.shader).load(w, Colours)) << c.name;
    GroundContact g = contact_at(0.25f, 0.25f);
    surface_at(&g);
    EXPECT_EQ(g.texture, c.texture) << c.name;
    EXPECT_EQ(g.surface, c.texture) << c.name;  // slot k has surface type k
    EXPECT_EQ(g.shader, c.shader) << c.name;
    EXPECT_EQ(g.colour, c.colour) << c.name << std::hex << " got 0x" << g.colour;
  }
}

// The weight byte is interpolated across the triangle in 1/256 steps of the
// contact's weights, truncated, with the shifts rounding down (toward minus
// infinity) for falling weights.
TEST(SurfaceAt, IntegerInterpolationAcrossTheTriangle) {
  struct Case {
    const char* name;
    int w0, w1, w2;  // layer-2 bytes at V0, V1, V2
    float u, v;
    int factor;      // expected blend factor 0 ... 255 of layer 2
  };
  const Case cases[] = {
      {"at V0", 144, 112, 112, 0.0f, 0.0f, 255},
      {"half-way to V1, rising", 112, 144, 112, 0.5f, 0.0f, 128},    // 112 + 16 = 128
      {"half-way to V1, falling", 144, 112, 112, 0.5f, 0.0f, 128},   // 144 - 16 = 128
      // U = floor(0.3 x 256) = 76; (-32 x 76) >> 8 = -10 (not -9): 134 -> 176
      {"0.3 toward V1, falling", 144, 112, 112, 0.3f, 0.0f, 176},
      // (32 x 76) >> 8 = 9: 121 -> 72
      {"0.3 toward V1, rising", 112, 144, 112, 0.3f, 0.0f, 72},
      // V = floor(0.999 x 256) = 255: 112 + (32 x 255) >> 8 = 143 -> 248
      {"almost at V2", 112, 112, 144, 0.0f, 0.999f, 248},
      {"both weights", 112, 144, 144, 0.25f, 0.25f, 128},  // 112 + 8 + 8
  };
  for (const Case& c : cases) {
    ScenarioWorkdir w;
    ASSERT_TRUE(blend_triangle(weights(c.w0, 0), weights(c.w1, 0), weights(c.w2, 0), 5).load(w, Colours)) << c.name;
    GroundContact g = contact_at(c.u, c.v);
    surface_at(&g);
    // Layer 1 is black and layer 2 0xFF8000: red shows the factor itself.
    EXPECT_EQ(int(g.colour >> 16), c.factor) << c.name;
    EXPECT_EQ(g.texture, c.factor > 128 ? 1 : 0) << c.name;
  }
}

namespace {

// A car with identity orientation standing at pos: wheels at x = -/+7,
// z = +/-13, radius 3; full droop at spring_min = -2, bump stop at 2.
CarState test_car(float x, float y, float z) {
  CarState car{};
  car.orient[0] = car.orient[4] = car.orient[8] = 1.0f;
  car.pos[0] = x;
  car.pos[1] = y;
  car.pos[2] = z;
  const float front[3] = {7, 0, 13}, rear[3] = {7, 0, -13};
  std::memcpy(car.mount_front, front, sizeof front);
  std::memcpy(car.mount_rear, rear, sizeof rear);
  car.wheel_radius = 3;
  car.spring_min = -2;
  car.spring_max = 2;
  for (int i = 0; i < 4; i++) {
    // The previous contact at the mount (h = 0).
    car.contact_point[i][0] = x + ((i & 1) ? 7.0f : -7.0f);
    car.contact_point[i][1] = y - 3;
    car.contact_point[i][2] = z + (i < 2 ? 13.0f : -13.0f);
  }
  return car;
}

struct WheelResult {
  float contact[4][3];
  float mu[4];
  float dust[4];
};

WheelResult run_wheels(CarState* car) {
  WheelResult r;
  for (int i = 0; i < 4; i++) r.mu[i] = 1.0f;
  gather_candidates(car->pos, 40);
  find_wheel_ground(car, r.contact, r.mu, r.dust);
  return r;
}

}  // namespace

// The ray runs from 15 units above the mount (or 15 above the previous
// contact when that lay higher) to 0.5 units beyond full droop.
TEST(WheelRays, StartAndEndOfTheRay) {
  struct Case {
    const char* name;
    float prev_above_mount;  // previous contact's height above the mount
    float ground;            // ground height relative to the mount
    bool hit;
  };
  const Case cases[] = {
      {"0.3 below full droop", 0, -2.3f, true},
      {"0.6 below full droop", 0, -2.6f, false},
      {"at the mount", 0, 0, true},
      {"14.5 above the mount", 0, 14.5f, true},
      {"15.5 above the mount", 0, 15.5f, false},
      {"17.5 above, previous contact 3 above: the ray starts 18 above", 3, 17.5f, true},
      {"18.5 above, previous contact 3 above", 3, 18.5f, false},
      {"previous contact below the mount does not lower the start", -5, 14.5f, true},
  };
  for (const Case& c : cases) {
    ScenarioWorkdir w;
    GroundWorld g;
    g.add(0, GroundWorld::floor(-200, -200, 200, 200, 0));
    ASSERT_TRUE(g.load(w)) << c.name;
    // Mounts lie 3 below pos: the ground is at mount height + c.ground.
    CarState car = test_car(10, 3 - c.ground, 20);
    for (int i = 0; i < 4; i++) car.contact_point[i][1] = -c.ground + c.prev_above_mount;
    car.flags = c.hit ? 0 : 0xF;
    WheelResult r = run_wheels(&car);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ((car.flags >> i) & 1, c.hit ? 1u : 0u) << c.name << " wheel " << i;
      EXPECT_EQ(car.contact[i].tri_normal != nullptr, c.hit) << c.name;
      float mount_y = car.pos[1] - 3;
      EXPECT_NEAR(r.contact[i][1], c.hit ? 0.0f : mount_y - 2, 1e-4f) << c.name;
    }
  }
}

TEST(WheelRays, ContactFieldsOnAHitAndAMiss) {
  ScenarioWorkdir w;
  GroundWorld g;
  // Front wheels over the road (texture 0, surface 0); rear wheels over the
  // mud (texture 1, surface 1); nothing under x > 0 at the rear.
  g.add(0, GroundWorld::floor(-100, 0, 100, 100, 0));
  GroundQuad& mud = g.add(0, GroundWorld::floor(-100, -100, 0, 0, 0));
  mud.texture[0] = 1;
  g.surfaces = {{"Road", {0, 100, 100, 0, 0, 1}, 0}, {"Mud", {250, 60, 40, 0, 0, 0}, 0}};
  g.texture_surface[1] = 1;
  ASSERT_TRUE(g.load(w));
  CarState car = test_car(0, 4, 0);
  car.flags = 0x8 | CarStartHold;
  for (int i = 0; i < 4; i++) {
    car.susp_len[i] = car.susp_raw[i] = car.susp_mean[i] = 1.5f;
  }
  car.contact[3].colour = 0x123456;
  car.contact[3].tri_normal = Ground.tri_normals[0];
  WheelResult r = run_wheels(&car);
  EXPECT_EQ(car.flags, 0x7u | CarStartHold);
  // Wheels 0, 1 on the road: grip 100 %; wheel 2 in the mud: rear grip 40 %.
  EXPECT_FLOAT_EQ(r.mu[0], 1.0f);
  EXPECT_FLOAT_EQ(r.mu[1], 1.0f);
  EXPECT_FLOAT_EQ(r.mu[2], 0.4f);
  EXPECT_FLOAT_EQ(r.dust[2], 2.5f);
  EXPECT_EQ(r.dust[0], 0.0f);
  const GroundContact& fl = car.contact[0];
  EXPECT_EQ(fl.quad, 0);
  EXPECT_EQ(fl.tri_normal, Ground.tri_normals[fl.tri]);
  EXPECT_EQ(fl.hit, candidate_code(fl.quad, fl.tri - Ground.quads[fl.quad].first_tri));
  EXPECT_EQ(fl.colour, 0x808080u);
  const GroundContact& rl = car.contact[2];
  EXPECT_EQ(rl.quad, 1);
  EXPECT_EQ(rl.texture, 1);
  EXPECT_EQ(rl.surface, 1);
  EXPECT_EQ(rl.colour, 0x20A040u);
  // Hit point and weights: wheel 2 at (-7, 1, -13) over the mud square
  // (-100 ... 0) x (-100 ... 0).
  EXPECT_FLOAT_EQ(r.contact[2][0], -7.0f);
  EXPECT_FLOAT_EQ(r.contact[2][1], 0.0f);
  EXPECT_FLOAT_EQ(r.contact[2][2], -13.0f);
  // Wheel 3 hangs free: full droop, spring lengths at spring_min, grey, no triangle.
  const GroundContact& rr = car.contact[3];
  EXPECT_EQ(rr.tri_normal, nullptr);
  EXPECT_EQ(rr.colour, NoGroundColour);
  EXPECT_FLOAT_EQ(r.contact[3][1], 4 - 3 - 2);
  EXPECT_FLOAT_EQ(r.mu[3], 1.0f);
  EXPECT_EQ(r.dust[3], 0.0f);
  EXPECT_EQ(car.susp_len[3], -2.0f);
  EXPECT_EQ(car.susp_raw[3], -2.0f);
  EXPECT_EQ(car.susp_mean[3], -2.0f);
  EXPECT_EQ(car.susp_len[0], 1.5f);  // left alone on a hit (the suspension sets it)
  for (int k = 0; k < 9; k++) EXPECT_EQ(car.ground_frame[3][k], car.orient[k]);
}

// The ground frame: column 1 the stored normal, column 0 across it and the
// car's forward axis, column 2 completing a right-handed frame.
TEST(WheelRays, GroundFrameOnASlope) {
  ScenarioWorkdir w;
  GroundWorld g;
  // A plane rising toward +z by 1 in 10 and toward +x by 1 in 20.
  auto y = [](float x, float z) { return 0.1f * z + 0.05f * x; };
  g.add(0, GroundWorld::rect({-200, y(-200, -200), -200}, {-200, y(-200, 200), 200}, {200, y(200, 200), 200},
                             {200, y(200, -200), -200}));
  ASSERT_TRUE(g.load(w));
  // The car turned 30 degrees about the up axis.
  CarState car = test_car(0, 3, 0);
  float c = std::cos(0.5236f), s = std::sin(0.5236f);
  const float turned[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  std::memcpy(car.orient, turned, sizeof turned);
  run_wheels(&car);
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(car.flags & (1u << i)) << i;
    const float* f = car.ground_frame[i];
    const float* n = car.contact[i].tri_normal;
    float col[3][3];
    for (int k = 0; k < 3; k++) {
      for (int r = 0; r < 3; r++) col[k][r] = f[3 * r + k];
    }
    for (int r = 0; r < 3; r++) EXPECT_FLOAT_EQ(col[1][r], n[r]);
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const float fwd[3] = {car.orient[2], car.orient[5], car.orient[8]};
    EXPECT_NEAR(dot(col[0], fwd), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(col[0], col[1]), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(col[2], col[1]), 0.0f, 1e-6f);
    EXPECT_NEAR(dot(col[0], col[0]), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(col[2], col[2]), 1.0f, 1e-6f);
    // Right-handed like the car: column 0 x column 1 = column 2, and column 2
    // points the car's way.
    EXPECT_NEAR(col[0][1] * col[1][2] - col[0][2] * col[1][1], col[2][0], 1e-6f);
    EXPECT_GT(dot(col[2], fwd), 0.8f);
  }
}
