// Vector, matrix and orientation helpers.
// All matrices are row-major float arrays: 3 x 3 orientations keep the body axes
// in their columns (column 0 lateral/right, 1 up, 2 forward); 4 x 4 transforms
// follow the row-vector convention (p x M, translation in the last row).
#pragma once
#include <cmath>
#include <cstdint>

// 3-vectors: the algebraic cross product, dot product, length, and
// normalisation by division by the length. Inline: the physics' inner loops
// (ground candidates, segment tests) call them per triangle.
inline void vec3_cross(const float a[3], const float b[3], float out[3]) {
  float x = a[1] * b[2] - a[2] * b[1];
  float y = a[2] * b[0] - a[0] * b[2];
  float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
inline float vec3_dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float vec3_length(const float v[3]) { return std::sqrt(vec3_dot(v, v)); }
// A zero vector has no direction; it stays zero rather than turning into NaN.
inline void vec3_normalise(float v[3]) {
  float len = vec3_length(v);
  if (len == 0.0f) return;
  v[0] = v[0] / len;
  v[1] = v[1] / len;
  v[2] = v[2] / len;
}

// Standard gravity, m/s^2: the weight of the model's masses and the grip
// limits of drivers and autopilot.
inline constexpr float Gravity = 9.81f;
// World units per metre: positions and lengths of the world are 0.1 m.
inline constexpr float UnitsPerMetre = 10.0f;
inline constexpr float MetresPerUnit = 0.1f;  // 1 / UnitsPerMetre
// m/s to km/h, as speeds are shown and listed.
inline constexpr double MsToKmh = 3.6;

void mat3_identity(float m[9]);
// Column c of a 3 x 3 matrix (for an orientation: 0 lateral, 1 up, 2 forward).
void mat3_column(const float m[9], int c, float out[3]);
// out = m v and out = m^T v; out may be v.
void mat3_apply(const float m[9], const float v[3], float out[3]);
void mat3_apply_transposed(const float m[9], const float v[3], float out[3]);
// c = a x b; c may be a or b.
void mat3_mul(const float a[9], const float b[9], float c[9]);
// r = R_y(b) x R_x(a) x R_z(-c) with the algebraic rotation matrices (radians).
// (0, b, 0) is the plain turn about the up axis used for steered wheels.
void euler_rotation(float a, float b, float c, float r[9]);
// Rebuilds orthonormal columns in place keeping the direction of column 0:
// c2 = n(c0 x c1), c1 = n(c2 x c0), c0 = n(c1 x c2).
void orthonormalise(float m[9]);
// c = (1 - t) a + t b element by element, then orthonormalised; c may be a or b.
void blend_orientations(const float a[9], const float b[9], float t, float c[9]);
// Forward column along d, lateral column horizontal ((0,1,0) x forward), up
// column forward x lateral. d must not be vertical or zero.
void orientation_from_direction(const float d[3], float m[9]);

void mat4_identity(float m[16]);
void mat4_zero(float m[16]);
// c = a x b; c may be a or b.
void mat4_mul(const float a[16], const float b[16], float c[16]);
// t = a transposed; t may be a.
void mat4_transpose(const float a[16], float t[16]);
// p x W = s * orient * p + pos.
void world_matrix(const float orient[9], float scale, const float pos[3], float w[16]);
// A world point's view coordinates: its offset from pos projected on the
// camera's columns (lateral, up, forward).
void view_matrix(const float pos[3], const float orient[9], float v[16]);
// Two-coordinate texture transform: scale (su, sv), rotation angle (radians),
// then offset (u0, v0).
void texture_matrix(float u0, float v0, float su, float sv, float angle, float t[16]);

// Perspective projection with the far plane at 32768 world units. The picture
// is always 4:3: view_h = 0.75 * view_w. px_per_w / px_per_h are screen pixels
// per unit of the view window at the near plane.
struct Projection {
  float matrix[16];
  float view_w, view_h;
  float px_per_w, px_per_h;
};
Projection projection_matrix(float near_dist, float base_view_w, float screen_w, float screen_h);

// 0x00RRGGBB -> (r, g, b) in 0 ... 1 and alpha 0.5; the top byte is ignored.
void unpack_colour(uint32_t colour, float out[4]);
