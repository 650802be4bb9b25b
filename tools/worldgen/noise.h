// Deterministic randomness for the generated world: a seeded generator and
// smooth value noise. Independent of the simulator's own random sequence, so
// generating a world never changes what a drive draws.
#pragma once
#include <cstdint>

namespace worldgen {

// splitmix64: the same seed gives the same sequence on every machine.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next64();
  uint32_t next() { return uint32_t(next64() >> 32); }
  double uniform();                     // 0 <= x < 1
  double range(double lo, double hi);   // lo <= x < hi
  int below(int n);                     // 0 ... n - 1; 0 when n <= 0
};

// Smooth value noise in -1 ... 1 on an integer lattice, quintic-interpolated.
// With period > 0 the lattice wraps (x and y modulo period), so a texture
// built from it tiles.
double value_noise(uint32_t seed, double x, double y, int period = 0);
// Sum of octaves of value_noise, each twice the frequency and half the
// amplitude of the one before, normalised to -1 ... 1. The period applies to
// the first octave and doubles with the frequency.
double fractal_noise(uint32_t seed, double x, double y, int octaves, int period = 0);
// 0 below e0, 1 above e1, smooth in between.
double smoothstep(double e0, double e1, double x);

}  // namespace worldgen
