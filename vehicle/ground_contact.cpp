// Wheel ground rays, the ground's colour and surface type at a contact, the
// surface grip and dust factors, and each wheel's ground frame. World units
// are 0.1 m; the world tables are read only.
#include "vehicle/ground_contact.h"

#include <algorithm>
#include <cmath>

#include "track/ground.h"
#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"
#include "vehicle/suspension.h"
#include "common/vecmath.h"
#include "vehicle/world_collision.h"

namespace {

// Layer weight bytes of a vertex's blend word 0xAARRGGBB: red is the weight
// of texture layer 2, green that of layer 3 (alpha is the shade).
int layer2_weight(uint32_t blend) { return int((blend >> BlendLayer2Shift) & 0xFF); }
int layer3_weight(uint32_t blend) { return int((blend >> BlendLayer3Shift) & 0xFF); }

// A weight in 1/256 steps of the hit point's position on the triangle;
// contacts lie inside it (0 <= u < 1), anything else is held to the edge.
int weight_steps(float t) {
  float s = t * 256.0f;
  if (!(s > 0.0f)) return 0;
  return s >= 256.0f ? 256 : int(s);
}

// The weight byte interpolated across the triangle in integers and turned into
// a blend factor 0 ... 255: bytes up to 112 give 0, 144 and above give 255
// (the renderer's clamp(8 c - 3.5, 0, 1) of the byte c / 255).
int blend_factor(int w0, int w1, int w2, int u, int v) {
  int f = w0 + (((w1 - w0) * u) >> 8) + (((w2 - w0) * v) >> 8);
  return std::clamp(8 * f - 896, 0, 255);
}

// Each channel of c moved toward k by f / 255, truncated.
uint32_t blend_colour(uint32_t c, uint32_t k, int f) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int cc = int((c >> shift) & 0xFF), kc = int((k >> shift) & 0xFF);
    out |= uint32_t((f * kc + (255 - f) * cc) / 255) << shift;
  }
  return out;
}

}  // namespace

void surface_at(GroundContact* contact) {
  const Quad& q = Ground.quads[contact->quad];
  int shader = quad_shader_type(q);
  int layers = GroundLayerCount[shader];
  contact->shader = int16_t(shader);
  const uint16_t* idx = Ground.world_indices + int64_t(contact->tri) * 3;
  const MyVtxStructE* group = Ground.vertex_groups[q.vertex_slot].copy;
  uint32_t b0 = group[idx[0]].blend, b1 = group[idx[1]].blend, b2 = group[idx[2]].blend;
  int u = weight_steps(contact->u), v = weight_steps(contact->v);
  int f = blend_factor(layer2_weight(b0), layer2_weight(b1), layer2_weight(b2), u, v);
  int g = blend_factor(layer3_weight(b0), layer3_weight(b1), layer3_weight(b2), u, v);

  int16_t texture = q.texture[0];
  uint32_t c = Ground.texture_average_colour[texture] & 0xFFFFFF;
  if (layers >= 2) {
    c = blend_colour(c, Ground.texture_average_colour[q.texture[1]], f);
    if (f > 128) texture = q.texture[1];
  }
  if (layers >= 3) {
    c = blend_colour(c, Ground.texture_average_colour[q.texture[2]], g);
    if (g > 128) texture = q.texture[2];
  }
  contact->colour = c;
  contact->texture = texture;
  contact->surface = Ground.texture_surface[texture];
}

namespace {

// Ray of wheel i down the car's up axis: from 15 units above the mount, or
// that much above the previous contact when it lay higher, to 0.5 units
// beyond full droop. Returns true on ground.
bool cast_wheel_ray(CarState* car, int i, const float mount[3], const float up[3], float contact[3]) {
  float prev[3];
  for (int k = 0; k < 3; k++) prev[k] = car->contact_point[i][k] - mount[k];
  float h = std::max(0.0f, vec3_dot(prev, up));
  float top = h + 15.0f, bottom = car->spring_min - 0.5f;
  const float from[3] = {mount[0] + top * up[0], mount[1] + top * up[1], mount[2] + top * up[2]};
  const float to[3] = {mount[0] + bottom * up[0], mount[1] + bottom * up[1], mount[2] + bottom * up[2]};
  int64_t hit = segment_hits_world(from, to, contact);
  GroundContact& g = car->contact[i];
  if (hit == 0) {
    g.tri_normal = nullptr;
    g.colour = NoGroundColour;
    return false;
  }
  int64_t code = hit - 1;
  g.hit = code;
  g.quad = candidate_quad(code);
  g.tri = Ground.quads[g.quad].first_tri + candidate_tri(code);
  g.tri_normal = Ground.tri_normals[g.tri];
  g.u = LastHit.t1;
  g.v = LastHit.t2;
  surface_at(&g);
  return true;
}

// Column 1 the ground normal n, column 0 across it perpendicular to the car's
// forward axis, column 2 completing the frame. Without ground, or when the
// car points along the normal, the car's own orientation.
void ground_frame(const CarState* car, int i, float frame[9]) {
  const GroundContact& g = car->contact[i];
  if (!(car->flags & (CarWheelContact0 << i)) || !g.tri_normal) {
    std::copy(car->orient, car->orient + 9, frame);
    return;
  }
  const float* n = g.tri_normal;
  float fwd[3], lat[3], ahead[3];
  mat3_column(car->orient, 2, fwd);
  vec3_cross(n, fwd, lat);
  float len = vec3_length(lat);
  if (!(len > 1e-6f)) {
    std::copy(car->orient, car->orient + 9, frame);
    return;
  }
  vec3_normalise(lat);
  vec3_cross(lat, n, ahead);
  vec3_normalise(ahead);
  for (int r = 0; r < 3; r++) {
    frame[3 * r] = lat[r];
    frame[3 * r + 1] = n[r];
    frame[3 * r + 2] = ahead[r];
  }
}

}  // namespace

bool surface_takes_marks(const GroundContact* contact) {
  if (!contact->tri_normal || contact->surface < 0 || contact->surface >= Ground.surface_type_count) return false;
  return Ground.surface_types[contact->surface].marks != 0;
}

void find_wheel_ground(CarState* car, float new_contact[4][3], float mu[4], float dust_rate[4]) {
  float up[3];
  mat3_column(car->orient, 1, up);
  for (int i = 0; i < 4; i++) {
    float offset[3], mount[3];
    wheel_mount_offset(car, i, offset);
    for (int k = 0; k < 3; k++) mount[k] = car->pos[k] + offset[k];
    uint32_t bit = CarWheelContact0 << i;
    if (cast_wheel_ray(car, i, mount, up, new_contact[i])) {
      const SurfaceType& s = Ground.surface_types[car->contact[i].surface];
      // Surface grip in percent of the tyre's, front and rear apart.
      mu[i] *= float(i < 2 ? s.grip_front : s.grip_rear) * 0.01f;
      dust_rate[i] = float(s.dust) * 0.01f;
      car->flags |= bit;
    } else {
      // The wheel hangs at full droop.
      for (int k = 0; k < 3; k++) new_contact[i][k] = mount[k] + car->spring_min * up[k];
      car->susp_len[i] = car->spring_min;
      car->susp_raw[i] = car->spring_min;
      car->susp_mean[i] = car->spring_min;
      dust_rate[i] = 0.0f;
      car->flags &= ~bit;
    }
  }
  for (int i = 0; i < 4; i++) ground_frame(car, i, car->ground_frame[i]);
}
