// The program's one pseudo-random sequence. Every user draws from the same
// sequence, so the order of draws across the program decides what each gets.
#include "common/random.h"

#include <cstdint>

static uint32_t RandomSeed = 7;

int draw_random() {
  RandomSeed = RandomSeed * 52137u;  // modulo 2^32 by unsigned wrap-around
  return (int)((RandomSeed >> 8) & 0x7FFF);
}

void reset_random_for_tests() { RandomSeed = 7; }
