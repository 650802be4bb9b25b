// The simulation's elementary functions, from IEEE basic operations only.
//
// Every function takes its float argument into double precision, reduces it
// to a short interval, sums a polynomial there and rounds the result to float
// once. The reductions are exact or lose a few double ulps; the polynomials
// are the Taylor series cut where the next term falls below 2^-60 of the
// result over the reduced interval. The double result thus lies within about
// 10^-15 of the true value relative, and the final rounding to float adds at
// most half a float ulp: the float result is at most half an ulp and a
// billionth from the truth, so within 1 ulp, and almost always the correctly
// rounded float. All the constants were computed to 80 decimal digits and
// rounded (or cut, for the pieces of pi/2 and ln 2) to double.
#include "common/det_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double HalfPi = 0x1.921fb54442d18p+0;
const double Pi = 0x1.921fb54442d18p+1;
const double TwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 cut into pieces: the first two hold 33 bits each, so that k x piece is
// exact for k < 2^20; together the three carry 119 bits of pi/2.
const double HalfPi1 = 0x1.921fb544p+0;
const double HalfPi2 = 0x1.0b4611a6p-34;
const double HalfPi3 = 0x1.3198a2e037073p-69;
// ln 2 cut into a 40-bit head (k x head exact for |k| < 2^13) and a tail.
const double Ln2Hi = 0x1.62e42fefa2p-1;
const double Ln2Lo = 0x1.9ef35793c7673p-41;
const double InvLn2 = 0x1.71547652b82fep+0;
const double Sqrt2 = 0x1.6a09e667f3bcdp+0;

// The bits of 2/pi after the binary point, 32 to a word, most significant
// first: enough for the reduction of the largest float.
const uint32_t TwoOverPiBits[8] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                   0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

// atan(k / 16) for k = 0 ... 16.
const double AtanSixteenths[17] = {
    0x0.0p+0,          0x1.ff55bb72cfdeap-5, 0x1.fd5ba9aac2f6ep-4, 0x1.7b97b4bce5b02p-3, 0x1.f5b75f92c80ddp-3,
    0x1.362773707ebccp-2, 0x1.6f61941e4def1p-2, 0x1.a64eec3cc23fdp-2, 0x1.dac670561bb4fp-2, 0x1.0657e94db30d0p-1,
    0x1.1e00babdefeb4p-1, 0x1.345f01cce37bbp-1, 0x1.4978fa3269ee1p-1, 0x1.5d58987169b18p-1, 0x1.700a7c5784634p-1,
    0x1.819d0b7158a4dp-1, 0x1.921fb54442d18p-1};

bool sign_bit(float x) { return (std::bit_cast<uint32_t>(x) >> 31) != 0; }
bool is_nan(float x) { return x != x; }
double magnitude(double x) { return x < 0.0 ? -x : x; }

// The nearest integer (ties to even) of |v| < 2^51: adding 1.5 x 2^52 leaves
// no bits below the units, and the rounding of that addition is the one wanted.
double nearest_integer(double v) {
  const double Shift = 0x1.8p52;
  return (v + Shift) - Shift;
}

// 2^k for -1022 <= k <= 1023.
double power_of_two(int k) { return std::bit_cast<double>(uint64_t(k + 1023) << 52); }

// --- sine and cosine ---

// x = quadrant x pi/2 + r (modulo 2 pi) with |r| <= pi/4 and a little.
struct Reduced {
  double r;
  unsigned quadrant;
};

// Arguments of 2^20 and more: x = M 2^E exactly (M an integer below 2^24), so
// x 2/pi = sum over the bits b_i of 2/pi of M b_i 2^(E - i). Bits with
// i <= E - 2 contribute multiples of 4 (whole turns) and are left out; the
// next 128 bits, times M, give the quadrant and 126 bits of fraction.
Reduced reduce_large(float xf) {
  const uint32_t bits = std::bit_cast<uint32_t>(xf) & 0x7FFFFFFF;
  const int e = int(bits >> 23) - 150;  // x = m 2^e; e >= -3 here
  const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
  // Bits first ... first + 127 of 2/pi (bit 1 is the first after the point).
  const int first = e - 1;
  uint64_t window[2] = {0, 0};
  for (int j = 0; j < 128; j++) {
    const int i = first + j;
    if (i < 1 || i > 256) continue;
    const uint32_t bit = (TwoOverPiBits[(i - 1) / 32] >> (31 - (i - 1) % 32)) & 1;
    window[j / 64] |= uint64_t(bit) << (63 - j % 64);
  }
  // x 2/pi = m x window / 2^126 (modulo 4): the product's bits 126 and 127
  // are the quadrant, the bits below the fraction of a quadrant.
  __extension__ typedef unsigned __int128 u128;
  const u128 low = u128(m) * window[1];
  const u128 high = u128(m) * window[0] + (low >> 64);
  unsigned quadrant = unsigned(uint64_t(high) >> 62) & 3;
  u128 fraction = ((high << 64) | (low & 0xFFFFFFFFFFFFFFFFull)) << 2;  // in units of 2^-128
  bool negative = false;
  if (fraction >> 127) {  // past half a quadrant: measure back from the next one
    quadrant = (quadrant + 1) & 3;
    fraction = ~fraction + 1;
    negative = true;
  }
  double r = 0.0;
  if (fraction != 0) {
    int shift = 0;
    while (!(fraction >> 127)) {
      fraction <<= 1;
      shift++;
    }
    // The leading 63 bits, converted with one rounding.
    const double f = double(int64_t(uint64_t(fraction >> 65))) * power_of_two(-63 - shift);
    r = f * HalfPi;
  }
  if (negative) r = -r;
  if (sign_bit(xf)) {
    r = -r;
    quadrant = (4 - quadrant) & 3;
  }
  return {r, quadrant};
}

Reduced reduce(float xf) {
  const double x = xf;
  if (magnitude(x) >= 0x1p20) return reduce_large(xf);
  const double k = nearest_integer(x * TwoOverPi);
  const double r = ((x - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
  return {r, unsigned(int32_t(k)) & 3};
}

// sin r and cos r for |r| <= 0.8: the Taylor series to r^13 and r^14.
double sin_series(double r) {
  const double z = r * r;
  const double p = -1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                                                     z * (1.0 / 6227020800)))));
  return r + r * z * p;
}
double cos_series(double r) {
  const double z = r * r;
  const double p = 1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600 +
                                                                                      z * (-1.0 / 87178291200)))));
  return 1.0 - 0.5 * z + z * z * p;
}

// --- arc tangent ---

// atan t for 0 <= t <= 1: t = tan(c + u) with c the nearest sixteenth, so
// atan t = atan c + atan((t - c) / (1 + t c)) with |(t - c) / (1 + t c)| <= 1/32,
// where the series to u^11 is enough.
double atan_unit(double t) {
  const double k = nearest_integer(t * 16.0);
  const double c = k * 0.0625;
  const double u = (t - c) / (1.0 + t * c);
  const double z = u * u;
  const double p = -1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11))));
  return AtanSixteenths[int(k)] + (u + u * z * p);
}

// The angle of (x, y) for x, y >= 0, not both zero nor both infinite, in [0, pi/2].
double angle_first_quadrant(double y, double x) { return y <= x ? atan_unit(y / x) : HalfPi - atan_unit(x / y); }

// --- exponential and logarithm ---

// e^z for |z| <= 200: z = k ln 2 + r with |r| <= ln 2 / 2, e^r by its series
// to r^13, times 2^k.
double exp_double(double z) {
  const double k = nearest_integer(z * InvLn2);
  const double r = (z - k * Ln2Hi) - k * Ln2Lo;
  double p = 1.0 / 6227020800;
  const double inverse_factorials[12] = {1.0 / 479001600, 1.0 / 39916800, 1.0 / 3628800, 1.0 / 362880,
                                         1.0 / 40320,     1.0 / 5040,     1.0 / 720,     1.0 / 120,
                                         1.0 / 24,        1.0 / 6,        0.5,           1.0};
  for (double c : inverse_factorials) p = c + r * p;
  p = 1.0 + r * p;
  return p * power_of_two(int(k));
}

// ln x for a positive finite float: x = m 2^e with m in [sqrt(1/2), sqrt(2)],
// ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172, by its series to s^21.
double log_double(float x) {
  int e = 0;
  uint32_t bits = std::bit_cast<uint32_t>(x);
  if ((bits >> 23) == 0) {  // subnormal: scaled up exactly first
    bits = std::bit_cast<uint32_t>(x * 0x1p24f);
    e = -24;
  }
  e += int(bits >> 23) - 127;
  double m = std::bit_cast<float>((bits & 0x7FFFFF) | 0x3F800000u);
  if (m > Sqrt2) {
    m *= 0.5;
    e++;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double p = 1.0 / 21;
  const double odd_inverses[9] = {1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13, 1.0 / 11, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3};
  for (double c : odd_inverses) p = c + z * p;
  const double log_m = 2.0 * s + 2.0 * s * z * p;
  return double(e) * Ln2Hi + (double(e) * Ln2Lo + log_m);
}

}  // namespace

float det_sinf(float x) {
  if (x == 0.0f || is_nan(x)) return x + x;  // keeps the sign of zero
  if (magnitude(x) == Inf) return (x - x) / (x - x);
  const Reduced a = reduce(x);
  const double s = a.quadrant & 1 ? cos_series(a.r) : sin_series(a.r);
  return float(a.quadrant & 2 ? -s : s);
}

float det_cosf(float x) {
  if (is_nan(x)) return x + x;
  if (magnitude(x) == Inf) return (x - x) / (x - x);
  const Reduced a = reduce(x);
  const double c = a.quadrant & 1 ? sin_series(a.r) : cos_series(a.r);
  return float((a.quadrant + 1) & 2 ? -c : c);
}

float det_tanf(float x) {
  if (x == 0.0f || is_nan(x)) return x + x;
  if (magnitude(x) == Inf) return (x - x) / (x - x);
  const Reduced a = reduce(x);
  const double s = sin_series(a.r), c = cos_series(a.r);
  return float(a.quadrant & 1 ? -c / s : s / c);
}

float det_atanf(float x) {
  if (is_nan(x)) return x + x;
  const double t = magnitude(x);
  const double a = t <= 1.0 ? atan_unit(t) : HalfPi - atan_unit(1.0 / t);
  return float(sign_bit(x) ? -a : a);
}

float det_atan2f(float y, float x) {
  if (is_nan(x) || is_nan(y)) return x + y;
  double ay = magnitude(y), ax = magnitude(x);
  if (ay == Inf && ax == Inf) ay = ax = 1.0;
  const double a = ay == 0.0 && ax == 0.0 ? 0.0 : angle_first_quadrant(ay, ax);
  const double b = sign_bit(x) ? Pi - a : a;
  return float(sign_bit(y) ? -b : b);
}

float det_asinf(float x) {
  if (is_nan(x)) return x + x;
  const double t = magnitude(x);
  if (t > 1.0) return (x - x) / (x - x);
  const double c = std::sqrt((1.0 - t) * (1.0 + t));  // cos of the angle, from exact factors
  const double a = angle_first_quadrant(t, c);
  return float(sign_bit(x) ? -a : a);
}

float det_acosf(float x) {
  if (is_nan(x)) return x + x;
  const double t = magnitude(x);
  if (t > 1.0) return (x - x) / (x - x);
  const double s = std::sqrt((1.0 - t) * (1.0 + t));  // sin of the angle
  const double a = angle_first_quadrant(s, t);
  return float(x < 0.0f ? Pi - a : a);
}

float det_expf(float x) {
  if (is_nan(x)) return x + x;
  if (x > 100.0f) return float(Inf);
  if (x < -110.0f) return 0.0f;
  return float(exp_double(x));
}

float det_logf(float x) {
  if (is_nan(x) || x == float(Inf)) return x + x;
  if (x == 0.0f) return -float(Inf);
  if (x < 0.0f) return (x - x) / (x - x);
  return float(log_double(x));
}

float det_powf(float x, float y) {
  if (y == 0.0f || x == 1.0f) return 1.0f;
  if (is_nan(x) || is_nan(y)) return x + y;
  // Whether y is an odd integer (every float from 2^24 up is an even one).
  const double ay = magnitude(y);
  bool odd = false, integer = ay >= 0x1p24;
  if (!integer) {
    const double k = nearest_integer(ay);
    integer = k == ay;
    odd = integer && (int32_t(k) & 1);
  }
  const double ax = magnitude(x);
  const bool negative = sign_bit(x) && odd;
  if (ay == Inf) {
    if (ax == 1.0) return 1.0f;
    return (ax < 1.0) == (y < 0.0f) ? float(Inf) : 0.0f;
  }
  if (ax == 0.0 || ax == Inf) {
    // 0^y and inf^y: zero or infinity, the sign of x kept for odd y.
    const bool large = (ax == 0.0) == (y < 0.0f);
    const float r = large ? float(Inf) : 0.0f;
    return negative ? -r : r;
  }
  if (sign_bit(x) && !integer) return (x - x) / (x - x);
  const double z = double(y) * log_double(float(ax));
  double r;
  if (z > 200.0)
    r = Inf;
  else if (z < -200.0)
    r = 0.0;
  else
    r = exp_double(z);
  return float(negative ? -r : r);
}
