// Drawing a car on the memory device: the brake-light glow and the material
// it lights, the ground shadow's corners and blend states, the wheels'
// positions and orientations (left/right, steering on the front wheels only,
// tilt, spin). The wheel transforms are read back from the world matrix each
// mesh draw loads (vertex registers c4 ... c7: the rows of the orientation
// and the position).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/vecmath.h"
#include "graphics/car_draw.h"
#include "graphics/device.h"
#include "graphics/mesh.h"
#include "support/mesh_fixture.h"
#include "support/scenario_fixture.h"

namespace {

struct Placement {
  float orient[9];
  float pos[3];
};

Placement placement_of(const PlatDrawRecord& d) {
  Placement p;
  const float* rows[3] = {d.vs_c4, d.vs_c5, d.vs_c6};
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) p.orient[r * 3 + c] = rows[r][c];
    p.pos[r] = rows[r][3];
  }
  return p;
}

struct CarDrawTest : testing::Test {
  ScenarioWorkdir w;
  int32_t body = -1, wheel[4] = {-1, -1, -1, -1};
  PlatTexture* shadow = nullptr;
  CarState car = {};

  void SetUp() override {
    ASSERT_TRUE(w.device);
    // Three materials; the brake lights are material 2.
    FixtureMaterial m[3];
    for (uint32_t k = 0; k < 3; k++) m[k].id = k + 1, m[k].ambient = 0x101010 * (k + 1);
    FixtureMesh b = FixtureMesh::quad({m[0], m[1], m[2]});
    // Box x -9 ... 9, z -20 ... 22.
    b.vertices[0].pos[0] = -9, b.vertices[0].pos[2] = -20;
    b.vertices[2].pos[0] = 9, b.vertices[2].pos[2] = 22;
    body = load_mesh(w.dir.write("body.mox", b.bytes()).c_str(), w.dir.path.c_str());
    const char* wheel_files[4] = {"w0.mox", "w1.mox", "w2.mox", "w3.mox"};
    for (int i = 0; i < 4; i++)
      wheel[i] = load_mesh(w.dir.write(wheel_files[i], FixtureMesh::quad({m[0]}).bytes()).c_str(), w.dir.path.c_str());
    shadow = plat_create_texture(4, 4, 1, PLAT_FORMAT_X8R8G8B8);
    ASSERT_GE(body, 0);
    ASSERT_TRUE(shadow);

    car.body_mesh = body;
    for (int i = 0; i < 4; i++) car.wheel_mesh[i] = wheel[i];
    car.shadow_tex = shadow;
    mat3_identity(car.orient);
    car.pos[0] = 100, car.pos[1] = 5, car.pos[2] = 200;
    car.mount_front[0] = 7, car.mount_front[1] = 1, car.mount_front[2] = 12;
    car.mount_rear[0] = 7.5f, car.mount_rear[1] = 1, car.mount_rear[2] = -11;
    for (int i = 0; i < 4; i++) car.susp_len[i] = -2.0f - 0.5f * float(i);
    car.flags = CarWheelContact0 << 2;
    const float contact[4][3] = {{93, 0, 212}, {107, 0, 212}, {92.5f, 0, 189}, {107.5f, 0, 189}};
    for (int i = 0; i < 4; i++)
      for (int k = 0; k < 3; k++) car.contact_point[i][k] = contact[i][k];
    car.box_min[1] = 0, car.box_max[1] = 13;
  }
  void TearDown() override {
    plat_texture_release(shadow);
    free_mesh(body);
    for (int32_t h : wheel) free_mesh(h);
  }

  std::vector<PlatDrawRecord> draw(const int16_t brake_materials[3], float frame_time) {
    plat_gfx_headless_record_draws(true);
    draw_car(&car, brake_materials, frame_time);
    std::vector<PlatDrawRecord> d(plat_gfx_headless_draws(), plat_gfx_headless_draws() + plat_gfx_headless_draw_count());
    plat_gfx_headless_record_draws(false);
    return d;
  }
  // The mesh draws of one handle, in order.
  std::vector<PlatDrawRecord> of_mesh(const std::vector<PlatDrawRecord>& draws, int32_t handle) {
    std::vector<PlatDrawRecord> out;
    for (const PlatDrawRecord& d : draws)
      if (d.vs == PLAT_VS_MESH && d.stream == mesh_at(handle)->vertex_buffer) out.push_back(d);
    return out;
  }
};

const int16_t BrakeMaterial2[3] = {2, 0, -1};

}  // namespace

TEST(BrakeGlow, RisesAt10PerSecondWhileBrakingAndFallsAt5) {
  const struct {
    float glow, brake, dt, expect;
  } cases[] = {
      {0.0f, 1.0f, 0.05f, 0.5f},     // one braking frame of 0.05 s
      {0.5f, 0.0f, 0.05f, 0.25f},    // released: back to 0 over 0.1 s
      {0.25f, 0.0f, 0.05f, 0.0f},
      {0.0f, 0.0f, 0.05f, 0.0f},     // never below 0
      {0.95f, 1.0f, 0.05f, 1.0f},    // never above 1
      {0.5f, 0.2f, 0.02f, 0.4f},     // 0.2 is not yet braking
      {0.5f, 0.21f, 0.02f, 0.7f},
      {NAN, 1.0f, 0.05f, 0.5f},      // a damaged glow starts dark
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(next_brake_glow(c.glow, c.brake, c.dt), c.expect) << c.glow << " " << c.brake << " " << c.dt;
}

TEST_F(CarDrawTest, BrakeLightMaterialGlowsRedAndTheBodyDrawCarriesIt) {
  car.brake = 1.0f;
  std::vector<PlatDrawRecord> d = draw(BrakeMaterial2, 0.05f);
  const Mesh* m = mesh_at(body);
  EXPECT_EQ(m->materials[1].Ambient, 0x7F0000u);  // glow 0.5: red 127
  EXPECT_EQ(m->materials[0].Ambient, 0x101010u);  // other materials keep theirs
  EXPECT_EQ(m->materials[2].Ambient, 0x303030u);
  EXPECT_FLOAT_EQ(car.brake_glow, 0.5f);
  // The fixture's batch uses material 1; a body whose batch is the brake
  // light draws it with the red in c1.
  m->batches[0].material = 1;
  car.brake = 1.0f;
  d = draw(BrakeMaterial2, 0.05f);
  std::vector<PlatDrawRecord> bodies = of_mesh(d, body);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NEAR(bodies[0].ps_c1[0], 1.0f, 1e-6);
  EXPECT_EQ(bodies[0].ps_c1[1], 0.0f);
  EXPECT_EQ(m->materials[1].Ambient, 0xFF0000u);

  car.brake = 0.0f;
  draw(BrakeMaterial2, 0.1f);
  EXPECT_EQ(m->materials[1].Ambient, 0x7F0000u);
  draw(BrakeMaterial2, 0.1f);
  EXPECT_EQ(m->materials[1].Ambient, 0u);
}

TEST_F(CarDrawTest, MaterialNumbersOutsideTheMeshChangeNothing) {
  const int16_t outside[3] = {0, 4, 200};  // the mesh has 3 materials
  car.brake = 1.0f;
  draw(outside, 0.05f);
  const Mesh* m = mesh_at(body);
  for (int k = 0; k < 3; k++) EXPECT_EQ(m->materials[k].Ambient, 0x101010u * uint32_t(k + 1)) << k;
}

TEST_F(CarDrawTest, ShadowIsOneMemoryDrawThatMultipliesTheGroundBetweenBodyAndWheels) {
  std::vector<PlatDrawRecord> d = draw(BrakeMaterial2, 0.02f);
  ASSERT_EQ(d.size(), 6u);  // body, shadow, four wheels
  EXPECT_EQ(of_mesh({d[0]}, body).size(), 1u);
  const PlatDrawRecord& s = d[1];
  EXPECT_EQ(s.stream, nullptr);
  EXPECT_EQ(s.vs, PLAT_VS_NONE);
  EXPECT_EQ(s.ps, PLAT_PS_NONE);
  EXPECT_EQ(s.vertex_format, PLAT_VERTEX_WORLD);
  EXPECT_EQ(s.stride, 24u);
  EXPECT_TRUE(s.indexed);
  EXPECT_EQ(s.primitive_count, 4u);
  EXPECT_EQ(s.vertex_count, 5u);
  EXPECT_EQ(s.textures[0], shadow);
  EXPECT_EQ(s.stage0[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_SELECT_ARG1));
  EXPECT_EQ(s.stage0[PLAT_TSS_COLOUR_ARG1], uint32_t(PLAT_ARG_TEXTURE));
  EXPECT_EQ(s.stage0[PLAT_TSS_ALPHA_OP], uint32_t(PLAT_OP_DISABLE));
  EXPECT_EQ(s.stage1[PLAT_TSS_COLOUR_OP], uint32_t(PLAT_OP_DISABLE));
  EXPECT_EQ(s.alpha_blend, 1u);
  EXPECT_EQ(s.alpha_test, 0u);
  EXPECT_EQ(s.src_blend, uint32_t(PLAT_BLEND_ZERO));
  EXPECT_EQ(s.dest_blend, uint32_t(PLAT_BLEND_SRC_COLOUR));
  EXPECT_EQ(s.depth_write, 0u);
  EXPECT_EQ(s.specular, 0u);
  // The wheels after it are opaque meshes again.
  for (int i = 2; i < 6; i++) {
    EXPECT_EQ(d[size_t(i)].vs, PLAT_VS_MESH);
    EXPECT_EQ(d[size_t(i)].alpha_blend, 0u);
    EXPECT_EQ(d[size_t(i)].depth_write, 1u);
  }
}

TEST_F(CarDrawTest, NoShadowWithoutGroundContactOrShadowTextureAndNoBodyWithoutMesh) {
  car.flags = 0;  // all four wheels in the air
  std::vector<PlatDrawRecord> d = draw(BrakeMaterial2, 0.02f);
  EXPECT_EQ(d.size(), 5u);
  for (const PlatDrawRecord& r : d) EXPECT_EQ(r.vs, PLAT_VS_MESH);

  car.flags = CarWheelContact0;
  car.shadow_tex = nullptr;
  EXPECT_EQ(draw(BrakeMaterial2, 0.02f).size(), 5u);

  // Without a body: no shadow and no glow, but the wheels.
  car.shadow_tex = shadow;
  car.body_mesh = -1;
  car.brake = 1.0f;
  car.brake_glow = 0.0f;
  d = draw(BrakeMaterial2, 0.05f);
  EXPECT_EQ(d.size(), 4u);
  EXPECT_EQ(car.brake_glow, 0.0f);
}

TEST_F(CarDrawTest, WheelsSitAtTheirMountsLeftNegativeAndSteerOnlyAtTheFront) {
  car.steer_wheel[0] = 0.3f;
  car.steer_wheel[1] = 0.25f;
  std::vector<PlatDrawRecord> d = draw(BrakeMaterial2, 0.02f);
  // Identity orientation: lateral +x, up +y, forward +z; the mounts' y plus
  // the suspension length lift the wheel.
  const float expect_pos[4][3] = {{93, 4, 212}, {107, 3.5f, 212}, {92.5f, 3, 189}, {107.5f, 2.5f, 189}};
  const float steer[4] = {0.3f, 0.25f, 0, 0};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    std::vector<PlatDrawRecord> r = of_mesh(d, wheel[i]);
    ASSERT_EQ(r.size(), 1u);
    Placement p = placement_of(r[0]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p.pos[k], expect_pos[i][k], 1e-4);
    // Forward column turned right by the steering angle about the up axis.
    EXPECT_NEAR(p.orient[2], std::sin(steer[i]), 1e-6);
    EXPECT_NEAR(p.orient[5], 0.0f, 1e-6);
    EXPECT_NEAR(p.orient[8], std::cos(steer[i]), 1e-6);
    EXPECT_NEAR(p.orient[4], 1.0f, 1e-6);
  }
}

TEST_F(CarDrawTest, WheelsFollowTheBodyAndTiltMirroredWithSpinAboutTheAxle) {
  // The car heads along +x: its lateral axis is -z.
  const float dir[3] = {1, 0, 0};
  orientation_from_direction(dir, car.orient);
  for (int i = 0; i < 4; i++) car.wheel_tilt[i] = 0.1f;
  car.wheel_angle[3] = 0.5f;
  std::vector<PlatDrawRecord> d = draw(BrakeMaterial2, 0.02f);
  Placement fl = placement_of(of_mesh(d, wheel[0]).at(0));
  Placement fr = placement_of(of_mesh(d, wheel[1]).at(0));
  Placement rr = placement_of(of_mesh(d, wheel[3]).at(0));
  // Front left: 7 to the left (+z), 12 ahead (+x), 1 - 2 up.
  EXPECT_NEAR(fl.pos[0], 112.0f, 1e-4);
  EXPECT_NEAR(fl.pos[1], 4.0f, 1e-4);
  EXPECT_NEAR(fl.pos[2], 207.0f, 1e-4);
  EXPECT_NEAR(fr.pos[2], 193.0f, 1e-4);
  EXPECT_NEAR(rr.pos[0], 89.0f, 1e-4);
  EXPECT_NEAR(rr.pos[2], 192.5f, 1e-4);
  // Tilt about the forward axis: the tops of both wheels lean inwards, the
  // left one towards its right (-z), the right one towards its left (+z).
  EXPECT_NEAR(fl.orient[7], -std::sin(0.1f), 1e-6);  // up column, z
  EXPECT_NEAR(fr.orient[7], std::sin(0.1f), 1e-6);
  EXPECT_NEAR(fl.orient[4], std::cos(0.1f), 1e-6);
  // Spin about the axle: the rear right wheel's up column leans forward (+x)
  // by its angle (and its tilt keeps the lateral part); the axle stays along z.
  EXPECT_NEAR(rr.orient[1], std::sin(0.5f), 1e-6);
  EXPECT_NEAR(rr.orient[0], 0.0f, 1e-6);
  EXPECT_NEAR(std::fabs(rr.orient[6]), std::cos(0.1f), 1e-6);
}

TEST(CarShadowQuad, CornersFollowTheWheelsPlaneAndTheBodyBox) {
  const float bmin[3] = {-9, 0, -20}, bmax[3] = {9, 13, 22};
  const float r5 = std::sqrt(5.0f);
  struct Case {
    const char* what;
    float contact[4][3];
    float expect[5][3];
  };
  // Body box: lateral -9 ... 9, length 42 centred on the wheels' mean.
  const Case cases[] = {
      {"level, heading +z",
       {{92, 3, 63}, {108, 3, 63}, {92, 3, 41}, {108, 3, 41}},
       {{91, 3.1f, 73}, {109, 3.1f, 73}, {91, 3.1f, 31}, {109, 3.1f, 31}, {100, 3.1f, 52}}},
      {"level, heading +x: right is -z",
       {{12, 0, 8}, {12, 0, -8}, {-10, 0, 8}, {-10, 0, -8}},
       {{22, 0.1f, 9}, {22, 0.1f, -9}, {-20, 0.1f, 9}, {-20, 0.1f, -9}, {1, 0.1f, 0}}},
      {"uphill along +z, y = z / 2: lifted along the slope's normal",
       {{-8, 6, 12}, {8, 6, 12}, {-8, -5, -10}, {8, -5, -10}},
       {{-9, 0.5f + (0.2f + 21) / r5, 1 + (-0.1f + 42) / r5},
        {9, 0.5f + (0.2f + 21) / r5, 1 + (-0.1f + 42) / r5},
        {-9, 0.5f + (0.2f - 21) / r5, 1 + (-0.1f - 42) / r5},
        {9, 0.5f + (0.2f - 21) / r5, 1 + (-0.1f - 42) / r5},
        {0, 0.5f + 0.2f / r5, 1 - 0.1f / r5}}},
  };
  const float uv[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldVertex v[5];
    car_shadow_quad(c.contact, bmin, bmax, v);
    for (int i = 0; i < 5; i++) {
      EXPECT_NEAR(v[i].x, c.expect[i][0], 1e-4) << i;
      EXPECT_NEAR(v[i].y, c.expect[i][1], 1e-4) << i;
      EXPECT_NEAR(v[i].z, c.expect[i][2], 1e-4) << i;
      EXPECT_EQ(v[i].u, uv[i][0]);
      EXPECT_EQ(v[i].v, uv[i][1]);
    }
  }
}
