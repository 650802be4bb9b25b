// Double-precision sin, cos, atan2 and hypot with the same bits on every
// machine and C library we build for, for the programs that compute in double
// and store what they compute (worldgen's worlds). The algorithms are the
// classic ones of Sun's freely distributable fdlibm as FreeBSD's and musl's C
// libraries keep them (Copyright (C) 1993 by Sun Microsystems, Inc.:
// "Permission to use, copy, modify, and distribute this software is freely
// granted, provided that this notice is preserved."), written with nothing
// but IEEE basic operations and bit access: a Cody-Waite reduction by pi/2 in
// up to three steps, odd and even minimax polynomials, atan's table of four
// break points, and hypot's exact squares by splitting. Within 1 ulp (atan2,
// on the rounded quotient, 2), nearly always correctly rounded.
#include "common/det_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

uint32_t high_word(double x) { return uint32_t(std::bit_cast<uint64_t>(x) >> 32); }
uint32_t low_word(double x) { return uint32_t(std::bit_cast<uint64_t>(x)); }

// sin on [-pi/4, pi/4] of x + y (y the tail of the reduced argument).
double kernel_sin(double x, double y, bool has_tail) {
  const double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
               S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
               S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x, w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!has_tail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos on [-pi/4, pi/4] of x + y.
double kernel_cos(double x, double y) {
  const double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
               C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
               C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x - n pi/2 as y[0] + y[1] with |y| <= about pi/4; returns n. Exact to 151
// bits for |x| < 2^20 pi/2; beyond, the same steps (the same bits everywhere,
// less accurate: no caller goes there).
int reduce_pio2(double x, double* y) {
  const double toint = 1.5 / 2.220446049250313080847e-16, pio4 = 0x1.921fb54442d18p-1,
               invpio2 = 6.36619772367581382433e-01, pio2_1 = 1.57079632673412561417e+00,
               pio2_1t = 6.07710050650619224932e-11, pio2_2 = 6.07710050630396597660e-11,
               pio2_2t = 2.02226624879595063154e-21, pio2_3 = 2.02226624871116645580e-21,
               pio2_3t = 8.47842766036889956997e-32;
  const uint32_t ix = high_word(x) & 0x7fffffff;
  // rint(x / (pi/2)) by the addition of 1.5 * 2^52 in round-to-nearest.
  double fn = x * invpio2 + toint - toint;
  int n = int(fn);
  double r = x - fn * pio2_1;
  double w = fn * pio2_1t;
  if (r - w < -pio4) {
    n--;
    fn--;
    r = x - fn * pio2_1;
    w = fn * pio2_1t;
  } else if (r - w > pio4) {
    n++;
    fn++;
    r = x - fn * pio2_1;
    w = fn * pio2_1t;
  }
  y[0] = r - w;
  const int ex = int(ix >> 20);
  int ey = int((high_word(y[0]) >> 20) & 0x7ff);
  if (ex - ey > 16) {
    double t = r;
    w = fn * pio2_2;
    r = t - w;
    w = fn * pio2_2t - ((t - r) - w);
    y[0] = r - w;
    ey = int((high_word(y[0]) >> 20) & 0x7ff);
    if (ex - ey > 49) {
      t = r;
      w = fn * pio2_3;
      r = t - w;
      w = fn * pio2_3t - ((t - r) - w);
      y[0] = r - w;
    }
  }
  y[1] = (r - y[0]) - w;
  return n;
}

double det_atan(double x) {
  const double atanhi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                           1.57079632679489655800e+00};
  const double atanlo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                           6.12323399573676603587e-17};
  const double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                       -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                       6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                       -3.65315727442169155270e-02, 1.62858201153657823623e-02};
  uint32_t ix = high_word(x);
  const bool negative = ix >> 31;
  ix &= 0x7fffffff;
  if (ix >= 0x44100000) {  // |x| >= 2^66
    if (std::isnan(x)) return x;
    return negative ? -atanhi[3] : atanhi[3];
  }
  int id;
  if (ix < 0x3fdc0000) {                 // |x| < 0.4375
    if (ix < 0x3e400000) return x;       // |x| < 2^-27
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {    // |x| < 1.1875
      if (ix < 0x3fe60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x, w = z * z;
  const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  const double r = atanhi[id] - (x * (s1 + s2) - atanlo[id] - x);
  return negative ? -r : r;
}

// x * x exactly as hi + lo (Dekker's split; no fused multiply-add).
void exact_square(double* hi, double* lo, double x) {
  const double xc = x * (0x1p27 + 1);
  const double xh = x - xc + xc;
  const double xl = x - xh;
  *hi = x * x;
  *lo = xh * xh - *hi + 2 * xh * xl + xl * xl;
}

}  // namespace

double det_sin(double x) {
  const uint32_t ix = high_word(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {              // |x| <= pi/4
    if (ix < 0x3e500000) return x;     // |x| < 2^-26
    return kernel_sin(x, 0.0, false);
  }
  if (ix >= 0x7ff00000) return x - x;  // infinity or NaN
  double y[2];
  switch (unsigned(reduce_pio2(x, y)) & 3) {
    case 0: return kernel_sin(y[0], y[1], true);
    case 1: return kernel_cos(y[0], y[1]);
    case 2: return -kernel_sin(y[0], y[1], true);
    default: return -kernel_cos(y[0], y[1]);
  }
}

double det_cos(double x) {
  const uint32_t ix = high_word(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {
    if (ix < 0x3e46a09e) return 1.0;  // |x| < 2^-27 sqrt(2)
    return kernel_cos(x, 0.0);
  }
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  switch (unsigned(reduce_pio2(x, y)) & 3) {
    case 0: return kernel_cos(y[0], y[1]);
    case 1: return -kernel_sin(y[0], y[1], true);
    case 2: return -kernel_cos(y[0], y[1]);
    default: return kernel_sin(y[0], y[1], true);
  }
}

double det_atan2(double y, double x) {
  const double pi = 3.1415926535897931160E+00, pi_lo = 1.2246467991473531772E-16;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  uint32_t ix = high_word(x), iy = high_word(y);
  const uint32_t lx = low_word(x), ly = low_word(y);
  if (((ix - 0x3ff00000) | lx) == 0) return det_atan(y);  // x = 1
  const uint32_t m = ((iy >> 31) & 1) | ((ix >> 30) & 2);  // 2 sign(x) + sign(y)
  ix &= 0x7fffffff;
  iy &= 0x7fffffff;
  if ((iy | ly) == 0) {  // y = 0
    if (m < 2) return y;
    return m == 2 ? pi : -pi;
  }
  if ((ix | lx) == 0) return m & 1 ? -pi / 2 : pi / 2;
  if (ix == 0x7ff00000) {  // x infinite
    if (iy == 0x7ff00000) {
      const double r[] = {pi / 4, -pi / 4, 3 * pi / 4, -3 * pi / 4};
      return r[m];
    }
    const double r[] = {0.0, -0.0, pi, -pi};
    return r[m];
  }
  if (ix + (64 << 20) < iy || iy == 0x7ff00000) return m & 1 ? -pi / 2 : pi / 2;  // |y/x| > 2^64
  const double z = (m & 2) && iy + (64 << 20) < ix ? 0.0 : det_atan(std::fabs(y / x));
  switch (m) {
    case 0: return z;
    case 1: return -z;
    case 2: return pi - (z - pi_lo);
    default: return (z - pi_lo) - pi;
  }
}

double det_hypot(double x, double y) {
  uint64_t ux = std::bit_cast<uint64_t>(x) & (~0ull >> 1), uy = std::bit_cast<uint64_t>(y) & (~0ull >> 1);
  if (ux < uy) std::swap(ux, uy);
  const int ex = int(ux >> 52), ey = int(uy >> 52);
  x = std::bit_cast<double>(ux);
  y = std::bit_cast<double>(uy);
  if (ey == 0x7ff) return y;  // hypot(inf, nan) is inf
  if (ex == 0x7ff || uy == 0) return x;
  if (ex - ey > 64) return x + y;
  // Scaled so that the squares neither overflow nor underflow.
  double z = 1;
  if (ex > 0x3ff + 510) {
    z = 0x1p700;
    x *= 0x1p-700;
    y *= 0x1p-700;
  } else if (ey < 0x3ff - 450) {
    z = 0x1p-700;
    x *= 0x1p700;
    y *= 0x1p700;
  }
  double hx, lx, hy, ly;
  exact_square(&hx, &lx, x);
  exact_square(&hy, &ly, y);
  return z * std::sqrt(ly + lx + hy + hx);
}
