// 3 x 3 orientation and 4 x 4 transform matrices, row-major, single precision.
// Orientation columns: 0 lateral (right), 1 up, 2 forward, in world axes.
#include "common/vecmath.h"
#include "common/det_math.h"

#include <cmath>
#include <cstring>

static void set_column(float m[9], int c, const float v[3]) {
  m[c] = v[0];
  m[3 + c] = v[1];
  m[6 + c] = v[2];
}

void mat3_identity(float m[9]) {
  static const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(m, id, sizeof id);
}

void mat3_column(const float m[9], int c, float out[3]) {
  out[0] = m[c];
  out[1] = m[3 + c];
  out[2] = m[6 + c];
}

void mat3_apply(const float m[9], const float v[3], float out[3]) {
  float x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
  float y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
  float z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void mat3_apply_transposed(const float m[9], const float v[3], float out[3]) {
  float x = m[0] * v[0] + m[3] * v[1] + m[6] * v[2];
  float y = m[1] * v[0] + m[4] * v[1] + m[7] * v[2];
  float z = m[2] * v[0] + m[5] * v[1] + m[8] * v[2];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void mat3_mul(const float a[9], const float b[9], float c[9]) {
  float r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[i * 3 + j] = a[i * 3 + 0] * b[0 + j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(c, r, sizeof r);
}

// R_y(b) x R_x(a) x R_z(-c), multiplied out.
void euler_rotation(float a, float b, float c, float r[9]) {
  float sx = det_sinf(a), cx = det_cosf(a);
  float sy = det_sinf(b), cy = det_cosf(b);
  float sz = det_sinf(c), cz = det_cosf(c);
  r[0] = cy * cz - sx * sy * sz;
  r[1] = cy * sz + sx * sy * cz;
  r[2] = cx * sy;
  r[3] = -cx * sz;
  r[4] = cx * cz;
  r[5] = -sx;
  r[6] = -sy * cz - sx * cy * sz;
  r[7] = sx * cy * cz - sy * sz;
  r[8] = cx * cy;
}

void orthonormalise(float m[9]) {
  float c0[3], c1[3], c2[3];
  mat3_column(m, 0, c0);
  mat3_column(m, 1, c1);
  vec3_cross(c0, c1, c2);
  vec3_normalise(c2);
  vec3_cross(c2, c0, c1);
  vec3_normalise(c1);
  vec3_cross(c1, c2, c0);
  vec3_normalise(c0);
  set_column(m, 0, c0);
  set_column(m, 1, c1);
  set_column(m, 2, c2);
}

void blend_orientations(const float a[9], const float b[9], float t, float c[9]) {
  float r[9];
  for (int i = 0; i < 9; i++) r[i] = (1.0f - t) * a[i] + t * b[i];
  orthonormalise(r);
  std::memcpy(c, r, sizeof r);
}

void orientation_from_direction(const float d[3], float m[9]) {
  float fwd[3] = {d[0], d[1], d[2]};
  vec3_normalise(fwd);
  float lat[3] = {fwd[2], 0.0f, -fwd[0]};  // (0, 1, 0) x forward
  vec3_normalise(lat);
  float up[3];
  vec3_cross(fwd, lat, up);
  vec3_normalise(up);
  set_column(m, 0, lat);
  set_column(m, 1, up);
  set_column(m, 2, fwd);
}

void mat4_identity(float m[16]) {
  mat4_zero(m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void mat4_zero(float m[16]) {
  for (int i = 0; i < 16; i++) m[i] = 0.0f;
}

void mat4_mul(const float a[16], const float b[16], float c[16]) {
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r[i * 4 + j] = a[i * 4 + 0] * b[0 + j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                     a[i * 4 + 3] * b[12 + j];
  std::memcpy(c, r, sizeof r);
}

void mat4_transpose(const float a[16], float t[16]) {
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) r[j * 4 + i] = a[i * 4 + j];
  std::memcpy(t, r, sizeof r);
}

// Row k of W is s times column k of the orientation, so a row vector p maps to
// s * orient * p; the last row adds the translation.
void world_matrix(const float orient[9], float scale, const float pos[3], float w[16]) {
  const float* m = orient;
  float s = scale;
  float r[16] = {s * m[0], s * m[3], s * m[6], 0.0f,  //
                 s * m[1], s * m[4], s * m[7], 0.0f,  //
                 s * m[2], s * m[5], s * m[8], 0.0f,  //
                 pos[0],   pos[1],   pos[2],   1.0f};
  std::memcpy(w, r, sizeof r);
}

// The rotation part is the orientation itself (column k of V is the camera's
// column k); the last row subtracts the camera position projected on each axis.
void view_matrix(const float pos[3], const float orient[9], float v[16]) {
  const float* m = orient;
  float c0[3], c1[3], c2[3];
  mat3_column(m, 0, c0);
  mat3_column(m, 1, c1);
  mat3_column(m, 2, c2);
  float r[16] = {m[0], m[1], m[2], 0.0f,  //
                 m[3], m[4], m[5], 0.0f,  //
                 m[6], m[7], m[8], 0.0f,  //
                 -vec3_dot(pos, c0), -vec3_dot(pos, c1), -vec3_dot(pos, c2), 1.0f};
  std::memcpy(v, r, sizeof r);
}

void texture_matrix(float u0, float v0, float su, float sv, float angle, float t[16]) {
  float c = det_cosf(angle), s = det_sinf(angle);
  float r[16] = {c * su, -s * sv, 0.0f, 0.0f,  //
                 s * su, c * sv,  0.0f, 0.0f,  //
                 u0,     v0,      1.0f, 0.0f,  //
                 0.0f,   0.0f,    0.0f, 1.0f};
  std::memcpy(t, r, sizeof r);
}

// Left-handed perspective: x and y scaled so the view window at the near plane
// spans -1 ... 1, depth 0 at the near plane and 1 at 32768 world units.
Projection projection_matrix(float near_dist, float base_view_w, float screen_w, float screen_h) {
  Projection p;
  p.view_w = base_view_w;
  p.view_h = 0.75f * base_view_w;
  p.px_per_w = screen_w / p.view_w;
  p.px_per_h = screen_h / p.view_h;
  mat4_zero(p.matrix);
  p.matrix[0] = near_dist / (0.5f * p.view_w);
  p.matrix[5] = near_dist / (0.5f * p.view_h);
  p.matrix[10] = 32768.0f / (32768.0f - near_dist);
  p.matrix[11] = 1.0f;
  p.matrix[14] = -near_dist * p.matrix[10];
  return p;
}

void unpack_colour(uint32_t colour, float out[4]) {
  const float per_unit = 0.003921569f;  // 1 / 255
  out[0] = (float)((colour >> 16) & 0xFF) * per_unit;
  out[1] = (float)((colour >> 8) & 0xFF) * per_unit;
  out[2] = (float)(colour & 0xFF) * per_unit;
  out[3] = 0.5f;
}
