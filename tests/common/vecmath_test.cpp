/*
 * Checks the matrix and vector helpers against results built by hand. 3×3 orientations are
 * row-major arrays; their columns are the lateral, up and forward axes, read through column() as
 * m[c], m[3+c], m[6+c]. 4×4 matrices act on row vectors. rot_x, rot_y and rot_z give the textbook
 * rotations that euler_rotation is compared with. Several tests pass an output that is also an
 * input, and the helpers must give the same result when they do.
 */
#include "common/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_matrix_near(const float* m, const float* expected, int n, float tol) {
  for (int i = 0; i < n; i++) EXPECT_NEAR(m[i], expected[i], tol) << "entry " << i;
}

void column(const float m[9], int c, float out[3]) {
  out[0] = m[c];
  out[1] = m[3 + c];
  out[2] = m[6 + c];
}

// The algebraic rotation matrices, for checking the multiplied-out form.
void rot_x(float t, float r[9]) {
  float m[9] = {1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)};
  for (int i = 0; i < 9; i++) r[i] = m[i];
}
void rot_y(float t, float r[9]) {
  float m[9] = {std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)};
  for (int i = 0; i < 9; i++) r[i] = m[i];
}
void rot_z(float t, float r[9]) {
  float m[9] = {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
  for (int i = 0; i < 9; i++) r[i] = m[i];
}

const float Identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

TEST(Orientation, EulerRotationAboutForwardAxisHasTheNegatedAngle) {
  float c = 0.3f;
  float r[9];
  euler_rotation(0, 0, c, r);
  EXPECT_FLOAT_EQ(r[1], std::sin(c));
  EXPECT_FLOAT_EQ(r[3], -std::sin(c));
  float expected[9];
  rot_z(-c, expected);
  expect_matrix_near(r, expected, 9, 1e-7f);
}

TEST(Orientation, EulerRotationIsYThenXThenNegatedZ) {
  float a = 0.4f, b = -1.1f, c = 2.2f;
  float rx[9], ry[9], rz[9], t[9], expected[9], r[9];
  rot_x(a, rx);
  rot_y(b, ry);
  rot_z(-c, rz);
  // Expected is Ry · Rx · Rz(−c), built with mat3_mul itself, so the order of the product is the
  // one mat3_mul uses.
  mat3_mul(ry, rx, t);
  mat3_mul(t, rz, expected);
  euler_rotation(a, b, c, r);
  expect_matrix_near(r, expected, 9, 1e-6f);
  // (0, b, 0) is the plain turn about the up axis.
  euler_rotation(0, b, 0, r);
  expect_matrix_near(r, ry, 9, 1e-7f);
}

TEST(Orientation, Mat3MulMayWriteIntoAnOperand) {
  float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  float b[9] = {0, 1, 0, -1, 0, 0, 0, 0, 2};
  // Row 0 of a times column 0 of b gives 1·0 + 2·(−1) + 3·0 = −2. Writing into a must give the
  // same result, so mat3_mul cannot overwrite a before it has read all of it.
  const float expected[9] = {-2, 1, 6, -5, 4, 12, -8, 7, 20};
  float c[9];
  mat3_mul(a, b, c);
  expect_matrix_near(c, expected, 9, 0);
  mat3_mul(a, b, a);
  expect_matrix_near(a, expected, 9, 0);
}

TEST(Orientation, OrthonormaliseKeepsColumnZeroDirection) {
  // Column 0 = (2, 0, 0), column 1 = (0.1, 1, 0): the identity.
  float m[9] = {2, 0.1f, 0, 0, 1, 0, 0, 0, 0};
  // Column 0 normalises to (1, 0, 0) and column 1 loses its 0.1 along it, becoming (0, 1, 0). The
  // zero column 2 comes out as (0, 0, 1), so the third column is rebuilt, not just normalised.
  orthonormalise(m);
  expect_matrix_near(m, Identity3, 9, 1e-7f);

  float skew[9] = {0.9f, 0.3f, 0.1f, 0.2f, 1.1f, -0.2f, -0.1f, 0.05f, 0.8f};
  float c0_before[3];
  column(skew, 0, c0_before);
  orthonormalise(skew);
  float c[3][3];
  for (int i = 0; i < 3; i++) column(skew, i, c[i]);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_NEAR(vec3_dot(c[i], c[j]), i == j ? 1.0f : 0.0f, 1e-6f);
  float len = vec3_length(c0_before);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(c[0][k], c0_before[k] / len, 1e-6f);
  float cross[3];
  vec3_cross(c[0], c[1], cross);  // right-handed: lateral x up = forward
  for (int k = 0; k < 3; k++) EXPECT_NEAR(cross[k], c[2][k], 1e-6f);
}

TEST(Orientation, BlendOrientations) {
  float yaw[9];
  euler_rotation(0, 1.0f, 0, yaw);
  float m[9];
  blend_orientations(Identity3, yaw, 0.0f, m);
  expect_matrix_near(m, Identity3, 9, 1e-7f);
  blend_orientations(Identity3, yaw, 1.0f, m);
  expect_matrix_near(m, yaw, 9, 1e-6f);
  // Halfway between two turns about the up axis is the turn by the mean angle.
  float half[9];
  euler_rotation(0, 0.5f, 0, half);
  // A plain entrywise average of the identity and a 1 radian turn would have columns of length cos
  // 0.5 ≈ 0.878, so matching half within 1e-6 shows the blend keeps unit length.
  blend_orientations(Identity3, yaw, 0.5f, m);
  expect_matrix_near(m, half, 9, 1e-6f);
}

TEST(Orientation, FromDirection) {
  const float ahead[3] = {0, 0, 5};
  float m[9];
  orientation_from_direction(ahead, m);
  // The tolerance is 0: the length 5 of the direction has no effect, and the straight-ahead case
  // is exact.
  expect_matrix_near(m, Identity3, 9, 0);

  // Pointing along +x: lateral is -z, up stays +y.
  const float east[3] = {3, 0, 0};
  const float expected_east[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  orientation_from_direction(east, m);
  expect_matrix_near(m, expected_east, 9, 1e-7f);

  // Looking down at the start view: the lateral axis stays horizontal.
  const float down[3] = {0, -8000, 15000};
  // (0, −8000, 15000) has length 17000, so the forward column is (0, −8/17, 15/17), and up tilts
  // back to y = 15/17 to stay perpendicular to it.
  orientation_from_direction(down, m);
  float c0[3], c1[3], c2[3];
  column(m, 0, c0);
  column(m, 1, c1);
  column(m, 2, c2);
  EXPECT_FLOAT_EQ(c0[0], 1.0f);
  EXPECT_FLOAT_EQ(c0[1], 0.0f);
  EXPECT_NEAR(c2[1], -8.0f / 17.0f, 1e-6f);
  EXPECT_NEAR(c1[1], 15.0f / 17.0f, 1e-6f);
  EXPECT_NEAR(vec3_dot(c1, c2), 0.0f, 1e-6f);
}

TEST(Orientation, ZeroVectorsStayZeroInsteadOfNaN) {
  float v[3] = {0, 0, 0};
  vec3_normalise(v);
  EXPECT_EQ(v[0], 0.0f);
  const float up[3] = {0, 1, 0};
  float m[9];
  // A direction along +y is the case where the world up axis gives no horizontal lateral axis; the
  // matrix must still hold no NaN.
  orientation_from_direction(up, m);
  for (float x : m) EXPECT_FALSE(std::isnan(x));
}

TEST(Transforms, WorldMatrixMapsRowVectors) {
  float orient[9];
  euler_rotation(0.2f, 0.7f, -0.4f, orient);
  const float pos[3] = {10, -20, 30};
  float w[16];
  world_matrix(orient, 2.0f, pos, w);
  const float p[3] = {1, 2, 3};
  // Row vector (p, 1) x W against s * orient * p + pos.
  for (int j = 0; j < 3; j++) {
    // The rows of w hold s times the transposed orientation, so w[i*4+j] = s·orient[j*3+i], and
    // row 3 holds the position.
    float row = p[0] * w[j] + p[1] * w[4 + j] + p[2] * w[8 + j] + w[12 + j];
    float direct = 2.0f * (orient[j * 3] * p[0] + orient[j * 3 + 1] * p[1] + orient[j * 3 + 2] * p[2]) + pos[j];
    EXPECT_NEAR(row, direct, 1e-5f);
  }
  EXPECT_EQ(w[3], 0.0f);
  EXPECT_EQ(w[15], 1.0f);
}

TEST(Transforms, ViewMatrixUndoesTheCamera) {
  float orient[9];
  euler_rotation(-0.3f, 2.0f, 0.1f, orient);
  const float pos[3] = {100, 50, -70};
  float w[16], v[16], wv[16];
  world_matrix(orient, 1.0f, pos, w);
  view_matrix(pos, orient, v);
  // With scale 1 the view matrix is the inverse of the camera's world matrix; the 1e-4 tolerance
  // allows for positions around 100.
  mat4_mul(w, v, wv);  // camera space -> world -> camera space
  float id[16];
  mat4_identity(id);
  expect_matrix_near(wv, id, 16, 1e-4f);
}

TEST(Transforms, TransposeZeroAndProduct) {
  float a[16], t[16];
  for (int i = 0; i < 16; i++) a[i] = float(i);
  mat4_transpose(a, t);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(t[j * 4 + i], a[i * 4 + j]);
  // mat4_transpose here and mat4_mul below are given an output that aliases an input, and they
  // must give the same result as into a separate array.
  mat4_transpose(t, t);
  expect_matrix_near(t, a, 16, 0);
  float z[16];
  mat4_zero(z);
  for (float x : z) EXPECT_EQ(x, 0.0f);
  float id[16], p[16];
  mat4_identity(id);
  mat4_mul(a, id, p);
  expect_matrix_near(p, a, 16, 0);
  mat4_mul(id, a, a);
  expect_matrix_near(a, p, 16, 0);
}

TEST(Transforms, TextureMatrix) {
  float t[16];
  texture_matrix(0.25f, 0.5f, 2.0f, 3.0f, 0.0f, t);
  // For row vectors (u, v, 1) the scales 2 and 3 sit on the diagonal and the offset sits in row 2.
  const float plain[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0.25f, 0.5f, 1, 0, 0, 0, 0, 1};
  expect_matrix_near(t, plain, 16, 0);
  float q = 1.5707964f;  // a quarter turn
  texture_matrix(0, 0, 1, 1, q, t);
  // (u, v, 1) x T: u = (1, 0) goes to (cos, -sin) = (0, -1).
  EXPECT_NEAR(t[0], 0.0f, 1e-6f);
  EXPECT_NEAR(t[1], -1.0f, 1e-6f);
  EXPECT_NEAR(t[4], 1.0f, 1e-6f);
  EXPECT_NEAR(t[5], 0.0f, 1e-6f);
}

TEST(Transforms, ProjectionIsFourByThreeWithFarPlaneAt32768) {
  // view_h = 2 × 768 / 1024 = 1.5, and both pixel scales are 1024 / 2 = 768 / 1.5 = 512.
  Projection p = projection_matrix(1.0f, 2.0f, 1024.0f, 768.0f);
  EXPECT_EQ(p.view_w, 2.0f);
  EXPECT_EQ(p.view_h, 1.5f);
  EXPECT_EQ(p.px_per_w, 512.0f);
  EXPECT_EQ(p.px_per_h, 512.0f);
  EXPECT_FLOAT_EQ(p.matrix[0], 1.0f);  // 90 degrees across
  EXPECT_FLOAT_EQ(p.matrix[5], 1.0f / 0.75f);
  // These entries agree with near 1 and far 32768: m[10] = f / (f − n) and m[14] = −n·f / (f − n).
  EXPECT_FLOAT_EQ(p.matrix[10], 32768.0f / 32767.0f);
  EXPECT_EQ(p.matrix[11], 1.0f);
  EXPECT_FLOAT_EQ(p.matrix[14], -32768.0f / 32767.0f);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(p.matrix[i], 0.0f) << i;
  // Depth after the divide by w (= z): 0 at the near plane, 1 at the far plane.
  for (float z : {1.0f, 32768.0f}) {
    float depth = (z * p.matrix[10] + p.matrix[14]) / z;
    EXPECT_NEAR(depth, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
  }
}

TEST(Colours, UnpackColour) {
  float c[4];
  // Byte 2 (0x80) goes to c[0], byte 1 to c[1] and byte 0 to c[2], each divided by 255; c[3] is
  // 0.5 here, with a top byte of 0xFF.
  unpack_colour(0xFF80FF00u, c);  // the top byte is not used
  EXPECT_FLOAT_EQ(c[0], 128 * 0.003921569f);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
  EXPECT_EQ(c[2], 0.0f);
  EXPECT_EQ(c[3], 0.5f);
  unpack_colour(0x00123456u, c);
  EXPECT_FLOAT_EQ(c[0], 0x12 / 255.0f);
  EXPECT_FLOAT_EQ(c[1], 0x34 / 255.0f);
  EXPECT_FLOAT_EQ(c[2], 0x56 / 255.0f);
}
