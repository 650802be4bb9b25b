// Seeded random mutation of valid files for robustness tests: each round
// truncates, flips bytes or overwrites 32-bit words with extreme values, so
// loaders meet short reads, absurd counts and out-of-range indices. The seed
// makes every failure reproducible.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

struct Mutator {
  uint64_t state;
  explicit Mutator(uint64_t seed) : state(seed * 2862933555777941757ull + 3037000493ull) {}
  uint32_t next() {  // 64-bit LCG, upper bits
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }

  std::string mutate(const std::string& original) {
    std::string s = original;
    switch (below(4)) {
      case 0:  // truncate anywhere
        s.resize(below(uint32_t(s.size()) + 1));
        break;
      case 1:  // flip a few bytes
        for (uint32_t i = 0, n = 1 + below(8); i < n && !s.empty(); i++) s[below(uint32_t(s.size()))] ^= char(1 + below(255));
        break;
      case 2: {  // an extreme 32-bit value at an aligned offset (counts, sizes, indices)
        static const uint32_t extremes[] = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 65536u, 0x10000000u};
        if (s.size() >= 4) {
          uint32_t at = below(uint32_t(s.size() / 4)) * 4, v = extremes[below(7)];
          for (int b = 0; b < 4; b++) s[at + b] = char((v >> (8 * b)) & 0xff);
        }
        break;
      }
      default:  // duplicate or drop a stretch
        if (!s.empty()) {
          uint32_t at = below(uint32_t(s.size())), len = 1 + below(64);
          if (below(2)) s.insert(at, s.substr(at, len));
          else s.erase(at, len);
        }
    }
    return s;
  }
};

// Longer campaigns outside CI: DT_FUZZ_SCALE multiplies every fuzz test's
// rounds and DT_FUZZ_SEED shifts its seeds, so a long run explores new inputs
// while the default run stays the same reproducible set. A failure message's
// seed or round is reproduced with the same two variables.
inline int fuzz_rounds(int rounds) {
  const char* scale = std::getenv("DT_FUZZ_SCALE");
  long factor = scale ? std::strtol(scale, nullptr, 10) : 1;
  return factor > 1 && factor < 100000 ? int(rounds * factor) : rounds;
}
inline uint64_t fuzz_seed(uint64_t seed) {
  const char* shift = std::getenv("DT_FUZZ_SEED");
  return shift ? seed + std::strtoull(shift, nullptr, 10) * 1000003ull : seed;
}
