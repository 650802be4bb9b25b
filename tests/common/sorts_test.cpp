#include "common/sorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

std::vector<SortPair> random_pairs(int n, int key_range, uint32_t seed) {
  std::vector<SortPair> v(n);
  for (int i = 0; i < n; i++) {
    seed = seed * 1664525u + 1013904223u;
    v[i] = {int32_t((seed >> 8) % uint32_t(key_range)) - key_range / 3, i};
  }
  return v;
}

// Sorted by key, and the same multiset of (key, value) pairs as the input.
void expect_sorted_permutation(const std::vector<SortPair>& in, const std::vector<SortPair>& out) {
  ASSERT_EQ(in.size(), out.size());
  for (size_t i = 1; i < out.size(); i++) ASSERT_LE(out[i - 1].key, out[i].key) << "at " << i;
  auto less = [](const SortPair& a, const SortPair& b) { return a.key != b.key ? a.key < b.key : a.value < b.value; };
  std::vector<SortPair> a = in, b = out;
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  for (size_t i = 0; i < a.size(); i++) {
    ASSERT_EQ(a[i].key, b[i].key);
    ASSERT_EQ(a[i].value, b[i].value);
  }
}

std::vector<SortPair> stable_reference(std::vector<SortPair> v) {
  std::stable_sort(v.begin(), v.end(), [](const SortPair& a, const SortPair& b) { return a.key < b.key; });
  return v;
}

}  // namespace

TEST(Sorts, InsertionSortsAreStable) {
  std::vector<SortPair> in = random_pairs(200, 7, 1);
  std::vector<SortPair> out = in;
  insertion_sort_pairs(out.data(), int(out.size()));
  std::vector<SortPair> ref = stable_reference(in);
  for (size_t i = 0; i < in.size(); i++) {
    EXPECT_EQ(out[i].key, ref[i].key);
    EXPECT_EQ(out[i].value, ref[i].value);
  }

  std::vector<SortPairF> f = {{0.5f, 0}, {-1.0f, 1}, {0.5f, 2}, {0.25f, 3}, {-1.0f, 4}, {2.0f, 5}};
  insertion_sort_pairs_f(f.data(), int(f.size()));
  const float keys[] = {-1.0f, -1.0f, 0.25f, 0.5f, 0.5f, 2.0f};
  const int values[] = {1, 4, 3, 0, 2, 5};
  for (size_t i = 0; i < f.size(); i++) {
    EXPECT_EQ(f[i].key, keys[i]);
    EXPECT_EQ(f[i].value, values[i]);
  }
}

TEST(Sorts, QuickSortBelowTenIsTheStableInsertionSort) {
  std::vector<SortPair> in = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}, {3, 5}, {0, 6}, {2, 7}, {1, 8}};
  std::vector<SortPair> out = in;
  quick_sort_pairs(out.data(), int(out.size()));
  std::vector<SortPair> ref = stable_reference(in);
  for (size_t i = 0; i < in.size(); i++) {
    EXPECT_EQ(out[i].key, ref[i].key);
    EXPECT_EQ(out[i].value, ref[i].value) << "at " << i;
  }
}

TEST(Sorts, QuickSortMatchesAReferenceSort) {
  const struct {
    int n, key_range;
  } cases[] = {{10, 3}, {10, 1000}, {11, 2}, {64, 5}, {1000, 100000}, {5000, 4}, {4096, 1 << 30}};
  uint32_t seed = 9;
  for (const auto& c : cases) {
    std::vector<SortPair> in = random_pairs(c.n, c.key_range, seed++);
    std::vector<SortPair> out = in;
    quick_sort_pairs(out.data(), int(out.size()));
    SCOPED_TRACE(c.n);
    expect_sorted_permutation(in, out);
  }
}

TEST(Sorts, QuickSortHandlesEqualSortedReversedAndExtremeKeys) {
  std::vector<std::vector<SortPair>> inputs;
  std::vector<SortPair> v;
  for (int i = 0; i < 300; i++) v.push_back({42, i});
  inputs.push_back(v);
  v.clear();
  for (int i = 0; i < 300; i++) v.push_back({i, i});
  inputs.push_back(v);
  v.clear();
  for (int i = 0; i < 300; i++) v.push_back({300 - i, i});
  inputs.push_back(v);
  v.clear();
  // Keys at both ends of the range (their sum overflows 32 bits) and powers
  // of two, which split the key range as unevenly as possible.
  for (int i = 0; i < 40; i++) v.push_back({i % 2 ? INT_MAX : INT_MIN, i});
  for (int i = 0; i < 31; i++) v.push_back({1 << i, 100 + i});
  for (int i = 0; i < 31; i++) v.push_back({-(1 << i), 200 + i});
  inputs.push_back(v);
  for (const auto& in : inputs) {
    std::vector<SortPair> out = in;
    quick_sort_pairs(out.data(), int(out.size()));
    expect_sorted_permutation(in, out);
  }
  // All keys equal: nothing moves.
  std::vector<SortPair> same = inputs[0];
  quick_sort_pairs(same.data(), int(same.size()));
  for (int i = 0; i < 300; i++) EXPECT_EQ(same[i].value, i);
}

// Equal keys show the pivot choice. The partition swaps each key below the
// pivot forward in turn (the front keeps their order; the rest may not), then
// both parts are sorted. First case: keys 0 ... 6, mean 3; 4 and 2 are equally
// near and 4 comes first, so 4 is the pivot (with 2 the 5s would end up in
// another order). Second case: keys -6 ... -1, the floor of -3.5 is -4, which
// is a key (a mean rounded towards zero, -3, would give another order).
TEST(Sorts, QuickSortPivotIsTheFirstKeyNearestTheFlooredMean) {
  const struct {
    std::vector<int> keys;
    std::vector<int> values_after;
  } cases[] = {
      {{4, 0, 5, 5, 1, 5, 6, 4, 2, 2}, {1, 4, 8, 9, 0, 7, 5, 2, 3, 6}},
      {{-4, -2, -1, -4, -1, -3, -6, -2, -6, -1}, {6, 8, 3, 0, 5, 7, 1, 2, 4, 9}},
  };
  for (const auto& c : cases) {
    std::vector<SortPair> pairs;
    for (size_t i = 0; i < c.keys.size(); i++) pairs.push_back({c.keys[i], int(i)});
    std::vector<SortPair> in = pairs;
    quick_sort_pairs(pairs.data(), int(pairs.size()));
    expect_sorted_permutation(in, pairs);
    for (size_t i = 0; i < pairs.size(); i++) EXPECT_EQ(pairs[i].value, c.values_after[i]) << "at " << i;
  }
}
