// The pitch of a recorded tone, for tests that listen to the mixer's output.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Fundamental in Hz of the left channel of interleaved 48 kHz stereo samples,
// frames [from, to), by autocorrelation (decimated to 12 kHz): the shortest
// lag between 1/300 s and 1/15 s whose correlation comes within 85 % of the
// best one. 0 when there is none.
inline double fundamental_hz(const std::vector<int16_t>& stereo, size_t from, size_t to) {
  to = std::min(to, stereo.size() / 2);
  std::vector<double> x;
  for (size_t f = from; f + 3 < to; f += 4)
    x.push_back((stereo[2 * f] + stereo[2 * f + 2] + stereo[2 * f + 4] + stereo[2 * f + 6]) / 4.0);
  const int rate = 12000, lo = rate / 300, hi = rate / 15;
  if (x.size() <= size_t(hi)) return 0;
  std::vector<double> r(size_t(hi + 1), 0);
  double best = 0;
  for (int lag = lo; lag <= hi; lag++) {
    double s = 0;
    for (size_t i = 0; i + size_t(lag) < x.size(); i++) s += x[i] * x[i + size_t(lag)];
    r[size_t(lag)] = s / double(x.size() - size_t(lag));
    best = std::max(best, r[size_t(lag)]);
  }
  for (int lag = lo + 1; lag < hi; lag++)
    if (r[size_t(lag)] >= 0.85 * best && r[size_t(lag)] >= r[size_t(lag - 1)] && r[size_t(lag)] >= r[size_t(lag + 1)])
      return double(rate) / lag;
  return 0;
}

// The same over all the frames.
inline double fundamental_hz(const std::vector<int16_t>& stereo) { return fundamental_hz(stereo, 0, stereo.size() / 2); }
