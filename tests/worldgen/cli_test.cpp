// The worldgen program and small worlds that tests build for themselves with
// worldgen's code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "graphics/scenario.h"
#include "track/track.h"
#include "world_support.h"

using namespace worldgen;

namespace {

// Runs the built worldgen with args; its exit status and combined output.
int run_worldgen(const std::string& args, std::string* output) {
  // Builds one shell line from DT_BIN_DIR and the arguments as given; the trailing 2>&1 sends
  // error messages into the same pipe, so output holds both streams in the order the program wrote
  // them.
  std::string cmd = std::string(DT_BIN_DIR) + "/tools/worldgen " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  // pclose returns the child's wait status, and WIFEXITED holds only for a normal exit, so a run
  // ended by a signal and a failed popen both give -1, which none of the expected codes 0, 1 or 2
  // can match.
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only checks that the binary can be opened for reading, not that it runs; the program tests skip
// instead of failing when it is absent.
bool have_worldgen() { return std::fopen((std::string(DT_BIN_DIR) + "/tools/worldgen").c_str(), "rb") != nullptr; }

TEST(WorldgenProgram, UsageAndBadDescriptions) {
  if (!have_worldgen()) GTEST_SKIP() << "worldgen is not built";
  TempDir dir;
  std::string out;
  // With no arguments the program exits with 2 and prints a usage line, while bad or unreadable
  // descriptions below exit with 1.
  EXPECT_EQ(run_worldgen("", &out), 2);
  EXPECT_NE(out.find("usage: worldgen"), std::string::npos) << out;
  std::string track = dir.write("bad.track", "name Bad\nstraight 500\narc right 100 90 clotoid 20\n");
  out.clear();
  EXPECT_EQ(run_worldgen("--track " + track + " " + dir.file("w"), &out), 1);
  EXPECT_NE(out.find("line 3: unknown word 'clotoid' (expected clothoid)"), std::string::npos) << out;
  out.clear();
  // missing.track is never written into dir, so reading it fails before any world is built.
  EXPECT_EQ(run_worldgen("--track " + dir.file("missing.track") + " " + dir.file("w"), &out), 1);
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
}

TEST(WorldgenProgram, WritesAWorldFromADescription) {
  if (!have_worldgen()) GTEST_SKIP() << "worldgen is not built";
  TempDir dir;
  std::string track = dir.write("oval.track",
                                "name Oval\nhills 0\ntrees 1\nhouses 1\n"
                                "straight 400 signs 100\narc right 60 180\nstraight 400\narc right 60 180\n");
  std::string out;
  ASSERT_EQ(run_worldgen("--track " + track + " " + dir.file("w"), &out), 0) << out;
  // The printed scenario path uses backslashes, the world's own path form, while the file check
  // below reads the host path with forward slashes.
  EXPECT_NE(out.find("Scenarios\\Oval\\Oval.qad"), std::string::npos) << out;
  EXPECT_NE(out.find("Wrote"), std::string::npos) << out;
  EXPECT_FALSE(read_file_bytes(dir.file("w/Scenarios/Oval/Tracks/Oval_01.trk")).empty());
}

// A test's own small world: an open road with two signs of its own placing,
// flat and bare, loaded like any scenario.
TEST(WorldgenFixture, SmallOpenRoadLoads) {
  // Parses and generates in process, so this fixture needs no built binary.
  TrackDescription desc;
  std::string error;
  ASSERT_TRUE(parse_track_description("name Strip\nclosed no\nhills 0\ntrees 0\nhouses 0\n"
                                      "straight 300\narc left 200 20\nstraight 200\nsign 150 2\nsign 400 5\n",
                                      &desc, &error))
      << error;
  TempDir dir;
  WorldOutput out;
  WorldSummary sum;
  ASSERT_TRUE(generate_world(desc, dir.file("w"), &out, &sum, &error)) << error;
  EXPECT_EQ(sum.signs, 2);
  EXPECT_EQ(sum.trees, 0);
  InWorld in(dir.file("w"));
  ASSERT_TRUE(in.device);
  ASSERT_TRUE(load_scenario("Strip", 0));
  // Besides load_scenario's result, the load log must not contain the word failed anywhere.
  EXPECT_EQ(in.log().find("failed"), std::string::npos) << in.log();
  EXPECT_FALSE(TrackClosed);
  int signs = 0;
  // Counts placed objects whose type has a nonzero SchildSpur, which should match the two sign
  // lines of the description.
  for (int32_t j = 0; j < World.placed_object_count; j++)
    signs += World.object_types[World.placed_objects[j].type].SchildSpur != 0;
  EXPECT_EQ(signs, 2);
}

TEST(WorldgenFixture, WorldsLargerThanTheGridAreRefused) {
  TrackDescription desc;
  std::string error;
  // The description parses, and only generate_world refuses the 11000 m straight; the empty
  // out.files shows that no written file was recorded.
  ASSERT_TRUE(parse_track_description("closed no\nstraight 11000\n", &desc, &error)) << error;
  TempDir dir;
  WorldOutput out;
  WorldSummary sum;
  EXPECT_FALSE(generate_world(desc, dir.file("w"), &out, &sum, &error));
  EXPECT_NE(error.find("a world is at most 100 x 100"), std::string::npos) << error;
  EXPECT_TRUE(out.files.empty());
}

}  // namespace
