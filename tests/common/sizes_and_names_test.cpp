/*
 * Checks the texture size helpers and the extension replacer against tables of inputs and expected
 * results, including the buffer size that replace_extension must stay within.
 */
#include "common/sizes_and_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(TextureSizes, PowerOfTwo) {
  const struct {
    int v;
    bool expected;
  } cases[] = {{1, true},   {2, true},     {4, true},    {256, true},  {1 << 30, true}, {0, true},
               {-4, true},  {-3, true},    {3, false},   {6, false},   {12, false},     {255, false},
               {257, false}, {0x7fffffff, false}};
  for (const auto& c : cases) EXPECT_EQ(is_power_of_two(c.v), c.expected) << c.v;
}

TEST(TextureSizes, MipLevelCount) {
  const struct {
    int w, h, expected;
  } cases[] = {{256, 64, 5}, {256, 256, 7}, {512, 64, 5}, {4, 256, 1},  {1, 1, 1},
               {8, 8, 2},    {8, 4, 1},     {16, 5, 2},   {64, 512, 5}, {0, 0, 1}};
  // The table agrees with one level plus one per halving of the smaller side while that side
  // exceeds 4: 64 → 32 → 16 → 8 → 4 gives 5, and 5 → 2 gives 2.
  for (const auto& c : cases) EXPECT_EQ(mip_level_count(c.w, c.h), c.expected) << c.w << " x " << c.h;
}

TEST(FileNames, ReplaceExtension) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"stdstuff\\sun1.tga", "stdstuff\\sun1.ptx"},
      {"a.b\\noext", "a.b\\noext.ptx"},          // the dot belongs to a folder
      {"noext", "noext.ptx"},
      {"Scenarios\\Vexar\\tex.x.tga", "Scenarios\\Vexar\\tex.x.ptx"},  // only the last dot
      {"trailing.", "trailing.ptx"},
      {"folder\\", "folder\\.ptx"},
      {"a.b/host", "a.b/host.ptx"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.path);
    replace_extension(buf, sizeof buf, "ptx");
    EXPECT_STREQ(buf, c.expected) << c.path;
  }
}

TEST(FileNames, ReplaceExtensionNeverWritesPastTheBuffer) {
  char buf[12] = "tex\\abc.tg";  // 10 characters in 12 bytes
  buf[11] = '#';
  // Passing 11 as the size leaves the '#' in byte 11 outside what may be written; "tex\abc." is 8
  // characters, so only "pt" and the NUL fit.
  replace_extension(buf, 11, "ptxlong");
  EXPECT_STREQ(buf, "tex\\abc.pt");
  EXPECT_EQ(buf[11], '#');
  char full[8] = "abcdefg";
  replace_extension(full, sizeof full, "ptx");
  EXPECT_STREQ(full, "abcdefg");  // no room left for the dot
}
