// Seeded generator and lattice value noise.
#include "tools/worldgen/noise.h"

#include <cmath>

namespace worldgen {

// Each call advances state by a fixed step before mixing, so the n-th value depends only on the
// seed and n.
uint64_t Rng::next64() {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales them by their range, so the result never reaches 1.
double Rng::uniform() { return double(next64() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

// For n <= 0 it returns 0 without drawing, so the state does not advance.
int Rng::below(int n) { return n > 0 ? int(next64() % uint64_t(n)) : 0; }

// Lattice value in -1 ... 1 for integer coordinates.
static double lattice(uint32_t seed, int64_t x, int64_t y) {
  uint64_t h = uint64_t(x) * 0x8DA6B343ull ^ uint64_t(y) * 0xD8163841ull ^ uint64_t(seed) * 0xCB1AB31Full;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// C++ % keeps the dividend's sign, so -1 with period 4 gives -1, which is shifted to 3.
static int64_t wrap(int64_t v, int period) {
  if (period <= 0) return v;
  int64_t m = v % period;
  return m < 0 ? m + period : m;
}

double value_noise(uint32_t seed, double x, double y, int period) {
  double fx = std::floor(x), fy = std::floor(y);
  int64_t ix = int64_t(fx), iy = int64_t(fy);
  double tx = x - fx, ty = y - fy;
  // The quintic fade has zero slope and curvature at 0 and 1, keeping the noise smooth across
  // lattice cells.
  double sx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  double sy = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  int64_t x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
  int64_t y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
  double a = lattice(seed, x0, y0), b = lattice(seed, x1, y0);
  double c = lattice(seed, x0, y1), d = lattice(seed, x1, y1);
  double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}

double fractal_noise(uint32_t seed, double x, double y, int octaves, int period) {
  double sum = 0, norm = 0, amp = 1, freq = 1;
  for (int o = 0; o < octaves; o++) {
    // Each octave draws from a different seed, and its wrap period grows with the frequency.
    // Period 8 gives 8, 16 and 32 over three octaves, so tiling holds at every octave.
    sum += amp * value_noise(seed + uint32_t(o) * 1013u, x * freq, y * freq, period > 0 ? int(period * freq) : 0);
    norm += amp;
    amp *= 0.5;
    freq *= 2;
  }
  return sum / norm;
}

double smoothstep(double e0, double e1, double x) {
  if (e1 == e0) return x < e0 ? 0.0 : 1.0;
  double t = (x - e0) / (e1 - e0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

}  // namespace worldgen
