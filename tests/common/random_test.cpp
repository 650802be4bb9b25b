/*
 * Checks that reset_random_for_tests restarts draw_random at seed 7. Each draw multiplies the seed
 * by 52137 modulo 2^32 and returns bits 8 to 22 of it.
 */
#include "common/random.h"

#include <gtest/gtest.h>

TEST(Random, SequenceStartsFromSeedSeven) {
  reset_random_for_tests();
  // 7 × 52137 = 364959, and 364959 >> 8 = 1425.
  const int first[] = {1425, 9782, 20518, 5892, 5481};
  for (int expected : first) EXPECT_EQ(draw_random(), expected);
}

TEST(Random, ValuesFollowTheMultiplierAndStayInRange) {
  reset_random_for_tests();
  uint32_t seed = 7;
  for (int i = 0; i < 100000; i++) {
    seed *= 52137u;
    int v = draw_random();
    ASSERT_EQ(v, int((seed >> 8) & 0x7FFF)) << "draw " << i;
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}
