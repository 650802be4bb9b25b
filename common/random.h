// The program's one pseudo-random generator.
#pragma once

// Next value 0 ... 32767 of the one process-wide sequence (seed 7 at start,
// seed = seed * 52137 mod 2^32, value = bits 8 ... 22 of the new seed).
int draw_random();
// Test programs only: puts the sequence back to its start (seed 7). The
// simulator never calls it; its whole run is one sequence.
void reset_random_for_tests();
