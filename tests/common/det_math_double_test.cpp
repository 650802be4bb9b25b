// The double-precision portable functions (worldgen's): within 1 ulp (atan2
// 2) of the C library's long double results over dense grids, the special values, and
// fixed bits for a table of arguments (glibc's results, correctly rounded),
// which a build on another machine or C library must reproduce exactly.
#include "common/det_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The distance of r from ref in units of the double spacing at ref.
double ulp_error(double r, long double ref) {
  if (std::isnan(ref)) return std::isnan(r) ? 0.0 : Inf;
  int e = 0;
  std::frexp(double(ref), &e);
  const long double spacing = std::ldexp(1.0L, std::max(e - 53, -1074));
  return double(std::fabs((long double)r - ref) / spacing);
}

}  // namespace

// Arguments every 0.001 over [-100, 100] (the angles a world is built with),
// against the long double functions of the C library.
TEST(DetMathDouble, CloseToTheCLibrary) {
  double worst_sin = 0, worst_cos = 0, worst_atan2 = 0, worst_hypot = 0;
  for (int i = -100000; i <= 100000; i++) {
    const double x = i * 0.001;
    worst_sin = std::max(worst_sin, ulp_error(det_sin(x), std::sin((long double)x)));
    worst_cos = std::max(worst_cos, ulp_error(det_cos(x), std::cos((long double)x)));
    const double y = 7.25 - (i % 613) * 0.0237;
    worst_atan2 = std::max(worst_atan2, ulp_error(det_atan2(y, x), std::atan2((long double)y, (long double)x)));
    worst_hypot = std::max(worst_hypot, ulp_error(det_hypot(x, y), std::hypot((long double)x, (long double)y)));
  }
  EXPECT_LE(worst_sin, 1.0);
  EXPECT_LE(worst_cos, 1.0);
  // atan2 works on the rounded quotient y / x: up to 2 ulp.
  EXPECT_LE(worst_atan2, 2.0);
  EXPECT_LE(worst_hypot, 1.0);
}

TEST(DetMathDouble, SpecialValues) {
  EXPECT_TRUE(std::signbit(det_sin(-0.0)));
  EXPECT_EQ(det_cos(-0.0), 1.0);
  EXPECT_TRUE(std::isnan(det_sin(Inf)));
  EXPECT_TRUE(std::isnan(det_cos(-Inf)));
  EXPECT_TRUE(std::isnan(det_sin(NaN)));
  const double pi = 3.141592653589793;
  EXPECT_EQ(det_atan2(0.0, -1.0), pi);
  EXPECT_EQ(det_atan2(-0.0, -1.0), -pi);
  EXPECT_EQ(det_atan2(1.0, 0.0), pi / 2);
  EXPECT_EQ(det_atan2(-Inf, Inf), -pi / 4);
  EXPECT_EQ(det_atan2(Inf, -Inf), 3 * pi / 4);
  EXPECT_TRUE(std::isnan(det_atan2(NaN, 1.0)));
  EXPECT_EQ(det_hypot(Inf, NaN), Inf);
  EXPECT_EQ(det_hypot(-3.0, 4.0), 5.0);
  EXPECT_EQ(det_hypot(1e300, 1e300), 1.4142135623730951e300);  // no overflow on the way
  EXPECT_EQ(det_hypot(3e-320, 4e-320), 5e-320);                // nor underflow
}

// The exact bits, the same on every build.
TEST(DetMathDouble, FixedBits) {
  const struct {
    double x, sin, cos;
  } angles[] = {
      {0x1p+0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
      {-0x1p-1, -0x1.eaee8744b05fp-2, 0x1.c1528065b7d5p-1},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1p+0},
      {0x1.0624dd2f1a9fcp-10, 0x1.0624da5218a62p-10, 0x1.ffffef390876cp-1},
      {0x1.9p+3, -0x1.0fa78cc21cfbbp-4, 0x1.fedf6a8227774p-1},
      {-0x1.91p+6, 0x1.1bf00980dc35cp-2, 0x1.ebec72ba6b0ecp-1},
      {0x1.34a456d5cfaadp+10, 0x1.3fa00084ee3ddp-4, -0x1.fe7053dc31387p-1},
      {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
  };
  for (const auto& a : angles) {
    EXPECT_EQ(std::bit_cast<uint64_t>(det_sin(a.x)), std::bit_cast<uint64_t>(a.sin)) << "sin " << a.x;
    EXPECT_EQ(std::bit_cast<uint64_t>(det_cos(a.x)), std::bit_cast<uint64_t>(a.cos)) << "cos " << a.x;
  }
  const struct {
    double y, x, atan2, hypot;
  } pairs[] = {
      {0x1p+0, 0x1p+1, 0x1.dac670561bb4fp-2, 0x1.1e3779b97f4a8p+1},
      {-0x1.8p+1, 0x1p-1, -0x1.67d8863bc99bdp+0, 0x1.854bfb363dc39p+1},
      {0x1.999999999999ap-4, -0x1.cp+2, 0x1.904ba0292380fp+1, 0x1.c00bb3c751b56p+2},
      {-0x1p+1, -0x1p+1, -0x1.2d97c7f3321d2p+1, 0x1.6a09e667f3bcdp+1},
      {0x1.ac9a7b3b7302fp-995, 0x1.01297d23ab683p-995, 0x1.07c6c6947a6a8p+0, 0x1.f3d54d58dc536p-995},
      {0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+997, 0x1.dac670561bb4fp-2, 0x1.ab629052228b2p+997},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(std::bit_cast<uint64_t>(det_atan2(p.y, p.x)), std::bit_cast<uint64_t>(p.atan2)) << p.y << ", " << p.x;
    EXPECT_EQ(std::bit_cast<uint64_t>(det_hypot(p.y, p.x)), std::bit_cast<uint64_t>(p.hypot)) << p.y << ", " << p.x;
  }
}
