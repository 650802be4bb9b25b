// The key/value pair sorts.
#pragma once
#include <cstdint>

// Key/value pairs, 8 bytes each, sorted ascending by key.
struct SortPair {
  int32_t key;
  int32_t value;
};
struct SortPairF {
  float key;
  int32_t value;
};
static_assert(sizeof(SortPair) == 8 && sizeof(SortPairF) == 8);

void insertion_sort_pairs(SortPair* pairs, int n);     // stable
void insertion_sort_pairs_f(SortPairF* pairs, int n);  // stable
// Not stable: below 10 elements the insertion sort; otherwise a partition
// around the key nearest the mean of the smallest and largest key.
void quick_sort_pairs(SortPair* pairs, int n);
