// draw_car: the body with its brake lights and shade, the ground shadow under
// the wheels (a textured quad that darkens what lies below it), the wheels.
#include "graphics/car_draw.h"
#include "graphics/device.h"

#include <cmath>

#include "common/vecmath.h"
#include "graphics/mesh.h"
#include "graphics/mesh_draw.h"
#include "graphics/shadow_map.h"

namespace {

const float BrakeOnLevel = 0.2f;  // brake position above which the lights glow
const float GlowRise = 10.0f;     // 1/s
const float GlowFall = 5.0f;      // 1/s
const float ShadowLift = 0.1f;    // world units above the wheels' plane, against depth fighting

void mean2(const float a[3], const float b[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = (a[k] + b[k]) * 0.5f;
}

// Red brake-light colour 0x00RR0000 of a glow 0 ... 1 (NaN counts as 0).
uint32_t glow_colour(float glow) {
  if (!(glow > 0.0f)) return 0;
  if (glow > 1.0f) glow = 1.0f;
  return uint32_t(std::floor(glow * 255.0f)) << 16;
}

void light_brake_materials(Mesh* body, const int16_t brake_materials[3], float glow) {
  uint32_t colour = glow_colour(glow);
  for (int k = 0; k < 3; k++) {
    int32_t n = brake_materials ? brake_materials[k] : 0;
    // Material numbers count from 1; a number beyond the mesh's materials
    // (a car file that does not fit its mesh) changes nothing.
    if (n > 0 && n <= body->material_count) body->materials[n - 1].Ambient = colour;
  }
}

// The shadow texture multiplies what is below it; drawn from memory through
// the fixed-function pipeline with the identity world transform.
void draw_shadow(const WorldVertex v[5], PlatTexture* shadow_tex) {
  static const uint16_t triangles[12] = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};
  float identity[16];
  mat4_identity(identity);
  plat_gfx_set_transform(PLAT_TRANSFORM_WORLD, identity);
  begin_fixed_function_pass(nullptr, PLAT_VERTEX_WORLD, shadow_tex);
  // The texture multiplies the colour below, clamped, without depth writes.
  static const StateSetting ShadowStates[] = {
      stage_state(0, PLAT_TSS_COLOUR_OP, PLAT_OP_SELECT_ARG1),
      stage_state(0, PLAT_TSS_COLOUR_ARG1, PLAT_ARG_TEXTURE),
      stage_state(0, PLAT_TSS_ALPHA_OP, PLAT_OP_DISABLE),
      stage_state(0, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_CLAMP),
      stage_state(0, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_CLAMP),
      stage_state(0, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR),
      stage_state(0, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR),
      stage_state(0, PLAT_TSS_MIP_FILTER, PLAT_FILTER_NONE),
      stage_state(1, PLAT_TSS_COLOUR_OP, PLAT_OP_DISABLE),
      render_state(PLAT_RS_ALPHA_TEST, 0),
      render_state(PLAT_RS_ALPHA_BLEND, 1),
      render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ZERO),
      render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_SRC_COLOUR),
      render_state(PLAT_RS_DEPTH_WRITE, 0),
      render_state(PLAT_RS_SPECULAR, 0),
  };
  set_states(ShadowStates);
  plat_gfx_draw_indexed_from_memory(PLAT_TRIANGLE_LIST, 0, 5, 4, triangles, v, sizeof(WorldVertex));
  // The mesh draws after this set their own blend states and shaders.
  forget_mesh_state_caches();
}

}  // namespace

float next_brake_glow(float glow, float brake, float frame_time) {
  if (!(glow >= 0.0f)) glow = 0.0f;  // NaN from a damaged state starts dark
  if (brake > BrakeOnLevel) {
    glow += GlowRise * frame_time;
    if (glow > 1.0f) glow = 1.0f;
  } else {
    glow -= GlowFall * frame_time;
    if (glow < 0.0f) glow = 0.0f;
  }
  return glow;
}

void car_shadow_quad(const float contact[4][3], const float box_min[3], const float box_max[3],
                     WorldVertex out[5]) {
  float front[3], rear[3], left[3], right[3];
  mean2(contact[0], contact[1], front);
  mean2(contact[2], contact[3], rear);
  mean2(contact[0], contact[2], left);
  mean2(contact[1], contact[3], right);
  const float A[3] = {front[0] - rear[0], front[1] - rear[1], front[2] - rear[2]};
  const float B[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
  // Ground normal N, and lateral R and forward F axes in the wheels' plane.
  float N[3], R[3], F[3];
  vec3_cross(A, B, N);
  vec3_normalise(N);
  vec3_cross(N, A, R);
  vec3_normalise(R);
  vec3_cross(R, N, F);
  vec3_normalise(F);
  float mid_z = (box_min[2] + box_max[2]) * 0.5f;
  float C[3];
  for (int k = 0; k < 3; k++) {
    float mean = (contact[0][k] + contact[1][k] + contact[2][k] + contact[3][k]) * 0.25f;
    C[k] = mean + ShadowLift * N[k] - F[k] * mid_z;
  }
  const float side[4] = {box_min[0], box_max[0], box_min[0], box_max[0]};
  const float length[4] = {box_max[2], box_max[2], box_min[2], box_min[2]};
  const float u[5] = {0, 1, 0, 1, 0.5f}, v[5] = {0, 0, 1, 1, 0.5f};
  float centre[3] = {0, 0, 0};
  for (int i = 0; i < 4; i++) {
    float p[3];
    for (int k = 0; k < 3; k++) {
      p[k] = C[k] + R[k] * side[i] + F[k] * length[i];
      centre[k] += p[k] * 0.25f;
    }
    out[i] = WorldVertex{p[0], p[1], p[2], 0xFFFFFFFF, u[i], v[i]};
  }
  out[4] = WorldVertex{centre[0], centre[1], centre[2], 0xFFFFFFFF, u[4], v[4]};
}

void wheel_placement(const CarState& car, int32_t i, float orient[9], float pos[3]) {
  bool front = i < 2;
  float sigma = (i & 1) ? 1.0f : -1.0f;  // -1 left, +1 right
  const float* m = front ? car.mount_front : car.mount_rear;
  // Spin about the lateral axis, then steering about the up axis, then the
  // tilt about the forward axis, then the body's orientation.
  float tilt[9], turn[9], local[9];
  euler_rotation(0.0f, 0.0f, -sigma * car.wheel_tilt[i], tilt);
  euler_rotation(car.wheel_angle[i], front ? car.steer_wheel[i] : 0.0f, 0.0f, turn);
  mat3_mul(tilt, turn, local);
  mat3_mul(car.orient, local, orient);
  float lat[3], up[3], fwd[3];
  mat3_column(car.orient, 0, lat);
  mat3_column(car.orient, 1, up);
  mat3_column(car.orient, 2, fwd);
  float a = sigma * m[0], b = m[1] + car.susp_len[i], c = m[2];
  for (int k = 0; k < 3; k++) pos[k] = car.pos[k] + a * lat[k] + b * up[k] + c * fwd[k];
}

void draw_car(CarState* car, const int16_t brake_materials[3], float frame_time) {
  begin_meshes();
  Mesh* body = mesh_at(car->body_mesh);
  int32_t shade = 0;
  if (body) {
    car->brake_glow = next_brake_glow(car->brake_glow, car->brake, frame_time);
    light_brake_materials(body, brake_materials, car->brake_glow);
    // Whether the middle of the body lies in the scenario's shadow.
    float up[3];
    mat3_column(car->orient, 1, up);
    float h = (car->box_min[1] + car->box_max[1]) * 0.5f;
    shade = in_shadow(car->pos[0] + h * up[0], car->pos[1] + h * up[1], car->pos[2] + h * up[2]) ? 1 : 0;
    draw_mesh(car->pos[0], car->pos[1], car->pos[2], 1.0f, car->orient, car->body_mesh, shade);

    // The shadow lies under the wheels while any of them touches the ground.
    const uint32_t any_contact = CarWheelContact0 * 0xF;
    if ((car->flags & any_contact) && car->shadow_tex) {
      WorldVertex quad[5];
      car_shadow_quad(car->contact_point, body->box_min, body->box_max, quad);
      draw_shadow(quad, car->shadow_tex);
    }
  }

  begin_meshes();
  for (int32_t i = 0; i < 4; i++) {
    float orient[9], pos[3];
    wheel_placement(*car, i, orient, pos);
    draw_mesh(pos[0], pos[1], pos[2], 1.0f, orient, car->wheel_mesh[i], shade);
  }
}
