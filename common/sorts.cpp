// Sorts of 8-byte key/value pairs, ascending by key: stable insertion sorts for
// short runs and a range-splitting quick sort for the renderer's draw lists.
#include <cstdint>

#include "common/sorts.h"

void insertion_sort_pairs(SortPair* pairs, int n) {
  for (int i = 1; i < n; i++) {
    SortPair p = pairs[i];
    int j = i;
    while (j > 0 && pairs[j - 1].key > p.key) {
      pairs[j] = pairs[j - 1];
      j--;
    }
    pairs[j] = p;
  }
}

void insertion_sort_pairs_f(SortPairF* pairs, int n) {
  for (int i = 1; i < n; i++) {
    SortPairF p = pairs[i];
    int j = i;
    while (j > 0 && pairs[j - 1].key > p.key) {
      pairs[j] = pairs[j - 1];
      j--;
    }
    pairs[j] = p;
  }
}

// The pivot is the key nearest to the middle of the key range, so each split
// halves the range of keys: the recursion depth stays below about 33 levels
// whatever the input order. The front part (keys below the pivot) recurses; the
// rest (pivot and above) continues in the loop.
void quick_sort_pairs(SortPair* pairs, int n) {
  while (n >= 10) {
    int32_t lo = pairs[0].key, hi = pairs[0].key;
    for (int i = 1; i < n; i++) {
      if (pairs[i].key < lo) lo = pairs[i].key;
      if (pairs[i].key > hi) hi = pairs[i].key;
    }
    if (lo == hi) return;
    int64_t mean = ((int64_t)lo + (int64_t)hi) >> 1;  // floor, also for negative sums
    int32_t pivot = pairs[0].key;
    int64_t best = -1;
    for (int i = 0; i < n; i++) {
      int64_t d = (int64_t)pairs[i].key - mean;
      if (d < 0) d = -d;
      if (best < 0 || d < best) {
        best = d;
        pivot = pairs[i].key;
      }
    }
    if (pivot == lo) pivot = hi;  // the front part must not be empty
    int front = 0;
    for (int i = 0; i < n; i++) {
      if (pairs[i].key < pivot) {
        SortPair t = pairs[front];
        pairs[front] = pairs[i];
        pairs[i] = t;
        front++;
      }
    }
    quick_sort_pairs(pairs, front);
    pairs += front;
    n -= front;
  }
  insertion_sort_pairs(pairs, n);
}
