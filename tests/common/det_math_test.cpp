// The simulation's own elementary functions: within 1 ulp of the double
// precision C library over dense samples of every float (and the whole of
// some short ranges), the C library's special values, and fixed bits for a
// table of arguments, which a build on another machine or C library must
// reproduce exactly.
#include "common/det_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The distance of r from the reference value in units of the float spacing at
// the reference (the spacing of its binade; that of the smallest subnormals
// below 2^-126).
double ulp_error(float r, double ref) {
  if (std::isnan(ref)) return std::isnan(r) ? 0.0 : Inf;
  if (std::isinf(ref) || std::fabs(ref) > double(std::numeric_limits<float>::max())) {
    // Beyond the largest float the true value rounds to infinity.
    return std::isinf(r) && (r > 0) == (ref > 0) ? 0.0 : double(Inf);
  }
  if (std::isinf(r)) return Inf;
  int e = 0;
  std::frexp(ref, &e);
  const double spacing = std::ldexp(1.0, std::max(e - 24, -149));
  return std::fabs(double(r) - ref) / spacing;
}

struct Unary {
  const char* name;
  float (*det)(float);
  double (*ref)(double);
};

const Unary Unaries[] = {
    {"sin", det_sinf, [](double x) { return std::sin(x); }},
    {"cos", det_cosf, [](double x) { return std::cos(x); }},
    {"tan", det_tanf, [](double x) { return std::tan(x); }},
    {"atan", det_atanf, [](double x) { return std::atan(x); }},
    {"asin", det_asinf, [](double x) { return std::asin(x); }},
    {"acos", det_acosf, [](double x) { return std::acos(x); }},
    {"exp", det_expf, [](double x) { return std::exp(x); }},
    {"log", det_logf, [](double x) { return std::log(x); }},
};

// The worst error and how many results are not the correctly rounded float.
struct Errors {
  double worst = 0.0;
  float worst_at = 0.0f;
  int64_t not_nearest = 0;
  int64_t count = 0;
};

void check(Errors* e, float x, float r, double ref) {
  const double err = ulp_error(r, ref);
  if (err > e->worst) {
    e->worst = err;
    e->worst_at = x;
  }
  if (!std::isnan(ref) && r != float(ref)) e->not_nearest++;
  e->count++;
}

void expect_within_one_ulp(const Unary& f, const Errors& e, const char* what) {
  EXPECT_LE(e.worst, 1.0) << f.name << " over " << what << ": worst at " << e.worst_at;
  // Far from a limit, but a sign of a wrong constant when it is not.
  EXPECT_LT(double(e.not_nearest), 1e-4 * double(e.count) + 1.0) << f.name << " over " << what;
}

}  // namespace

// Every 3989th float of either sign, infinities and NaN aside: over a
// million arguments per function, spread over every binade.
TEST(DetMath, WithinOneUlpOverAllFloats) {
  for (const Unary& f : Unaries) {
    Errors e;
    for (uint32_t bits = 0; bits < 0x7F800000u; bits += 3989) {
      for (uint32_t sign : {0u, 0x80000000u}) {
        const float x = std::bit_cast<float>(bits | sign);
        check(&e, x, f.det(x), f.ref(x));
      }
    }
    expect_within_one_ulp(f, e, "all floats");
  }
}

// Every float of short ranges that the car model uses most: angles of a few
// degrees, slip sines, the steering's small ratios.
TEST(DetMath, WithinOneUlpOverEveryFloatOfShortRanges) {
  struct Range {
    float lo, hi;
  };
  const Range ranges[] = {{0.70f, 0.72f}, {1.55f, 1.59f}, {-3.15f, -3.13f}, {0.99f, 1.0f}, {0.0625f, 0.0630f}};
  for (const Unary& f : Unaries) {
    for (const Range& rg : ranges) {
      Errors e;
      for (float x = rg.lo; x <= rg.hi; x = std::nextafter(x, Inf)) check(&e, x, f.det(x), f.ref(x));
      expect_within_one_ulp(f, e, "a short range");
    }
  }
}

TEST(DetMath, Atan2WithinOneUlpOverAGridOfBothSigns) {
  Errors e;
  const std::vector<float> values = [] {
    std::vector<float> v;
    for (uint32_t bits = 0; bits < 0x7F800000u; bits += 0x7F800000u / 600) v.push_back(std::bit_cast<float>(bits));
    for (float x = 0.0f; x <= 4.0f; x += 0.013f) v.push_back(x);
    return v;
  }();
  for (float y : values)
    for (float x : values)
      for (float sy : {1.0f, -1.0f})
        for (float sx : {1.0f, -1.0f}) {
          const float ys = sy * y, xs = sx * x;
          check(&e, ys, det_atan2f(ys, xs), std::atan2(double(ys), double(xs)));
        }
  EXPECT_LE(e.worst, 1.0) << "atan2: worst at y = " << e.worst_at;
  EXPECT_LT(double(e.not_nearest), 1e-4 * double(e.count) + 1.0);
}

// pow over the steering's use (a stick deflection in [0, 1] to a power
// between 0.1 and 10) and over bases and exponents of every size whose
// result is a finite float.
TEST(DetMath, PowWithinOneUlp) {
  Errors e;
  for (float x = 0.0f; x <= 1.0f; x += 1.0f / 4096)
    for (float y = 0.1f; y <= 10.0f; y += 0.0731f) check(&e, x, det_powf(x, y), std::pow(double(x), double(y)));
  for (uint32_t xb = 0x00400000u; xb < 0x7F800000u; xb += 0x7F800000u / 1500) {
    for (uint32_t yb = 0x30000000u; yb < 0x4A000000u; yb += 0x1A000000u / 1500) {
      const float x = std::bit_cast<float>(xb), y = std::bit_cast<float>(yb);
      for (float ys : {y, -y}) check(&e, x, det_powf(x, ys), std::pow(double(x), double(ys)));
      check(&e, -x, det_powf(-x, std::round(y)), std::pow(-double(x), std::round(double(y))));
    }
  }
  EXPECT_LE(e.worst, 1.0) << "pow: worst at x = " << e.worst_at;
  EXPECT_LT(double(e.not_nearest), 1e-4 * double(e.count) + 1.0);
}

// Zeros, infinities, NaN and the exact results come out as the C library
// gives them.
TEST(DetMath, SpecialValuesAsTheCLibrary) {
  const float specials[] = {0.0f, -0.0f, Inf, -Inf, NaN};
  const float ordinary[] = {1.0f,  -1.0f,  0.5f,   -0.5f,  2.0f,   -2.0f,   3.0f,     -3.0f,  0.25f, 16.0f,
                            1e-45f, -1e-45f, 1e30f, -1e30f, 88.73f, -103.98f, -104.0f, 200.0f, 1.5f,  -7.0f};
  std::vector<float> all(std::begin(specials), std::end(specials));
  all.insert(all.end(), std::begin(ordinary), std::end(ordinary));
  auto special = [](float v) { return std::isnan(v) || std::isinf(v) || v == 0.0f; };
  auto same = [](float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  const struct {
    const char* name;
    float (*det)(float);
    float (*lib)(float);
  } unary[] = {{"sin", det_sinf, [](float x) { return std::sin(x); }},
               {"cos", det_cosf, [](float x) { return std::cos(x); }},
               {"tan", det_tanf, [](float x) { return std::tan(x); }},
               {"atan", det_atanf, [](float x) { return std::atan(x); }},
               {"asin", det_asinf, [](float x) { return std::asin(x); }},
               {"acos", det_acosf, [](float x) { return std::acos(x); }},
               {"exp", det_expf, [](float x) { return std::exp(x); }},
               {"log", det_logf, [](float x) { return std::log(x); }}};
  for (const auto& f : unary) {
    for (float x : all) {
      if (special(x) || special(f.lib(x)) || std::fabs(x) == 1.0f) {
        EXPECT_PRED2(same, f.det(x), f.lib(x)) << f.name << "(" << x << ")";
      }
    }
  }
  for (float y : all) {
    for (float x : all) {
      if (special(x) || special(y)) {
        EXPECT_PRED2(same, det_atan2f(y, x), std::atan2(y, x)) << "atan2(" << y << ", " << x << ")";
      }
      // pow's exact results (powers of two, integers, 1, 0, infinity, NaN).
      const double exact = std::pow(double(x), double(y));
      if (std::isnan(exact) || double(float(exact)) == exact) {
        EXPECT_PRED2(same, det_powf(x, y), std::pow(x, y)) << "pow(" << x << ", " << y << ")";
      }
    }
  }
}

// The exact bits for a table of arguments: what a build for another machine
// or C library must give as well.
TEST(DetMath, FixedBitsForATableOfArguments) {
  const struct {
    const char* name;
    float result;
    uint32_t bits;
  } table[] = {
      {"det_sinf(0.001f)", det_sinf(0.001f), 0x3A83126Eu},
      {"det_sinf(0.3f)", det_sinf(0.3f), 0x3E974E6Du},
      {"det_sinf(-0.7853982f)", det_sinf(-0.7853982f), 0xBF3504F3u},
      {"det_sinf(1.5707964f)", det_sinf(1.5707964f), 0x3F800000u},
      {"det_sinf(2.5f)", det_sinf(2.5f), 0x3F193578u},
      {"det_sinf(-3.1415927f)", det_sinf(-3.1415927f), 0x33BBBD2Eu},
      {"det_sinf(100.0f)", det_sinf(100.0f), 0xBF01A12Eu},
      {"det_sinf(-12345.678f)", det_sinf(-12345.678f), 0x3F344B08u},
      {"det_sinf(3.0e7f)", det_sinf(3.0e7f), 0x3F76D13Eu},
      {"det_sinf(1.0e38f)", det_sinf(1.0e38f), 0x3F7D39E2u},
      {"det_cosf(0.001f)", det_cosf(0.001f), 0x3F7FFFF8u},
      {"det_cosf(0.3f)", det_cosf(0.3f), 0x3F7490EFu},
      {"det_cosf(-0.7853982f)", det_cosf(-0.7853982f), 0x3F3504F3u},
      {"det_cosf(1.5707964f)", det_cosf(1.5707964f), 0xB33BBD2Eu},
      {"det_cosf(2.5f)", det_cosf(2.5f), 0xBF4D17BFu},
      {"det_cosf(-3.1415927f)", det_cosf(-3.1415927f), 0xBF800000u},
      {"det_cosf(100.0f)", det_cosf(100.0f), 0x3F5CC0EEu},
      {"det_cosf(-12345.678f)", det_cosf(-12345.678f), 0x3F35BE20u},
      {"det_cosf(3.0e7f)", det_cosf(3.0e7f), 0xBE87E65Du},
      {"det_cosf(1.0e38f)", det_cosf(1.0e38f), 0x3E1655CDu},
      {"det_tanf(0.001f)", det_tanf(0.001f), 0x3A831272u},
      {"det_tanf(0.3f)", det_tanf(0.3f), 0x3E9E6153u},
      {"det_tanf(-0.7853982f)", det_tanf(-0.7853982f), 0xBF800000u},
      {"det_tanf(1.5707964f)", det_tanf(1.5707964f), 0xCBAE8A4Au},
      {"det_tanf(2.5f)", det_tanf(2.5f), 0xBF3F3CDAu},
      {"det_tanf(-3.1415927f)", det_tanf(-3.1415927f), 0xB3BBBD2Eu},
      {"det_tanf(100.0f)", det_tanf(100.0f), 0xBF1653A7u},
      {"det_tanf(-12345.678f)", det_tanf(-12345.678f), 0x3F7DF549u},
      {"det_tanf(3.0e7f)", det_tanf(3.0e7f), 0xC0687849u},
      {"det_tanf(1.0e38f)", det_tanf(1.0e38f), 0x40D79AC2u},
      {"det_atanf(1.0e-6f)", det_atanf(1.0e-6f), 0x358637BDu},
      {"det_atanf(0.25f)", det_atanf(0.25f), 0x3E7ADBB0u},
      {"det_atanf(-0.5f)", det_atanf(-0.5f), 0xBEED6338u},
      {"det_atanf(0.9999f)", det_atanf(0.9999f), 0x3F490C94u},
      {"det_atanf(-1.0f)", det_atanf(-1.0f), 0xBF490FDBu},
      {"det_asinf(1.0e-6f)", det_asinf(1.0e-6f), 0x358637BDu},
      {"det_asinf(0.25f)", det_asinf(0.25f), 0x3E815F4Eu},
      {"det_asinf(-0.5f)", det_asinf(-0.5f), 0xBF060A92u},
      {"det_asinf(0.9999f)", det_asinf(0.9999f), 0x3FC74067u},
      {"det_asinf(-1.0f)", det_asinf(-1.0f), 0xBFC90FDBu},
      {"det_acosf(1.0e-6f)", det_acosf(1.0e-6f), 0x3FC90FD2u},
      {"det_acosf(0.25f)", det_acosf(0.25f), 0x3FA8B807u},
      {"det_acosf(-0.5f)", det_acosf(-0.5f), 0x40060A92u},
      {"det_acosf(0.9999f)", det_acosf(0.9999f), 0x3C67B9D5u},
      {"det_acosf(-1.0f)", det_acosf(-1.0f), 0x40490FDBu},
      {"det_expf(-20.0f)", det_expf(-20.0f), 0x310DA433u},
      {"det_expf(-1.0e-3f)", det_expf(-1.0e-3f), 0x3F7FBE7Fu},
      {"det_expf(0.693f)", det_expf(0.693f), 0x3FFFF65Bu},
      {"det_expf(10.0f)", det_expf(10.0f), 0x46AC14EEu},
      {"det_expf(88.0f)", det_expf(88.0f), 0x7EF882B7u},
      {"det_logf(1.0e-30f)", det_logf(1.0e-30f), 0xC28A27B5u},
      {"det_logf(0.001f)", det_logf(0.001f), 0xC0DD0C55u},
      {"det_logf(0.75f)", det_logf(0.75f), 0xBE934B11u},
      {"det_logf(1.5f)", det_logf(1.5f), 0x3ECF991Fu},
      {"det_logf(12345.0f)", det_logf(12345.0f), 0x4116BC71u},
      {"det_powf(0.5f, 0.5f)", det_powf(0.5f, 0.5f), 0x3F3504F3u},
      {"det_powf(0.75f, 1.7f)", det_powf(0.75f, 1.7f), 0x3F1CFADCu},
      {"det_powf(0.1f, 3.3f)", det_powf(0.1f, 3.3f), 0x3A03621Cu},
      {"det_powf(2.0f, -0.5f)", det_powf(2.0f, -0.5f), 0x3F3504F3u},
      {"det_powf(-1.5f, 3.0f)", det_powf(-1.5f, 3.0f), 0xC0580000u},
      {"det_powf(1.0e-3f, 0.8f)", det_powf(1.0e-3f, 0.8f), 0x3B8273A6u},
      {"det_atan2f(1.0f, 1.0f)", det_atan2f(1.0f, 1.0f), 0x3F490FDBu},
      {"det_atan2f(-0.3f, 2.0f)", det_atan2f(-0.3f, 2.0f), 0xBE18769Cu},
      {"det_atan2f(0.01f, -5.0f)", det_atan2f(0.01f, -5.0f), 0x4048EF16u},
      {"det_atan2f(-7.0f, -0.001f)", det_atan2f(-7.0f, -0.001f), 0xBFC91489u},
      {"det_atan2f(3.0e-20f, 1.0e20f)", det_atan2f(3.0e-20f, 1.0e20f), 0x00034447u},
  };
  for (const auto& t : table)
    EXPECT_EQ(std::bit_cast<uint32_t>(t.result), t.bits) << t.name << " = " << t.result;
}
