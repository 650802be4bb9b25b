// The simulation's own elementary functions: the same bits for the same
// arguments on every machine and C library we build for.
//
// The C library's sin, atan2, pow ... are accurate but not reproducible: their
// last bits differ between C libraries (and between versions of one), so a
// drive stepped on Linux and the same drive stepped on Windows would drift
// apart after a few thousand steps. These functions use nothing but the IEEE
// basic operations (+, -, x, / and square root, which every conforming
// machine rounds correctly and alike), integer arithmetic and constants: the
// argument reduction and the polynomials are written out below. They work in
// double precision internally and round once to float at the end, which
// keeps them within 1 ulp of the true value (nearly always the correctly
// rounded float) over their whole domain, with the special values (zeros,
// infinities, NaN) as the C library gives them.
//
// The build must not let the compiler change the arithmetic: no -ffast-math
// and no contraction into fused multiply-adds (-ffp-contract=off, set in
// CMakeLists.txt for every build).
#pragma once

float det_sinf(float x);
float det_cosf(float x);
float det_tanf(float x);
// In [-pi/2, pi/2]; asin and acos of arguments beyond [-1, 1] are NaN.
float det_atanf(float x);
float det_asinf(float x);
// In [0, pi].
float det_acosf(float x);
// The angle of (x, y) in [-pi, pi], as atan2f(y, x).
float det_atan2f(float y, float x);
float det_expf(float x);
// Natural logarithm.
float det_logf(float x);
float det_powf(float x, float y);

// Double precision, for the programs that compute in double and store what
// they compute (common/det_math_double.cpp): the same bits everywhere; within
// 1 ulp (atan2 2 ulp). sin and cos are accurate for |x| < 1.6e6.
double det_sin(double x);
double det_cos(double x);
// The angle of (x, y) in [-pi, pi], as atan2(y, x).
double det_atan2(double y, double x);
// sqrt(x * x + y * y) without overflow or underflow on the way.
double det_hypot(double x, double y);
