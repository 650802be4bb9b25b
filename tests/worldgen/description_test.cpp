// The track description: the sample world's text, its settings, errors that
// name their line, closing loops with automatic straights, and damaged text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/mutate.h"
#include "tools/worldgen/track_description.h"
#include "tools/worldgen/track_design.h"

using namespace worldgen;

namespace {

TEST(TrackDescription, SampleWorldParses) {
  TrackDescription d;
  std::string error;
  // The sample world's own text must parse; the values below pin its name, widths and nine
  // segments.
  ASSERT_TRUE(parse_track_description(default_track_description(), &d, &error)) << error;
  EXPECT_EQ(d.name, "Vexar");
  EXPECT_TRUE(d.closed);
  EXPECT_DOUBLE_EQ(d.road_width, 12.8);
  EXPECT_DOUBLE_EQ(d.lane_width, 2.4);
  ASSERT_EQ(d.segments.size(), 9u);
  EXPECT_EQ(d.segments[0].sign_spacing, 150);
  EXPECT_TRUE(d.segments[1].arc);
  EXPECT_EQ(d.segments[1].turn, 1);
  EXPECT_EQ(d.segments[1].radius, 250);
  EXPECT_EQ(d.segments[1].clothoid, 50);
  EXPECT_TRUE(d.segments[1].section);
  // Segment 4 is written as straight auto, so its length is left for the design step to work out.
  EXPECT_TRUE(d.segments[4].auto_length);
}

TEST(TrackDescription, SettingsAndPlacements) {
  // Mixes forms the parser must accept: a trailing # comment that does not become part of the
  // name, and an upper-case STRAIGHT keyword.
  const char* text =
      "name Test_1  # a comment\n"
      "seed 42\nclosed no\nroad 13\nlane 2.4\nspacing 4\nhills 0\ntrees 0\nhouses 2\nspeed 80\nview_dist 40\n"
      "STRAIGHT 300\n"
      "arc left 100 45 clothoid 20\n"
      "section\n"
      "straight 200\n"
      "sign 120 4\n"
      "notice 50\n";
  TrackDescription d;
  std::string error;
  ASSERT_TRUE(parse_track_description(text, &d, &error)) << error;
  EXPECT_EQ(d.name, "Test_1");
  EXPECT_EQ(d.seed, 42u);
  EXPECT_FALSE(d.closed);
  EXPECT_EQ(d.road_width, 13);
  EXPECT_EQ(d.lane_width, 2.4);
  EXPECT_EQ(d.point_spacing, 4);
  EXPECT_EQ(d.houses, 2);
  EXPECT_EQ(d.speed, 80);
  EXPECT_EQ(d.view_dist, 40);
  // Only straight and arc lines become segments; the section line marks the segment after it, so
  // segment 2 has the flag and the arc before it does not.
  ASSERT_EQ(d.segments.size(), 3u);
  EXPECT_EQ(d.segments[1].turn, -1);
  EXPECT_FALSE(d.segments[1].section);
  EXPECT_TRUE(d.segments[2].section);
  ASSERT_EQ(d.signs.size(), 2u);
  EXPECT_EQ(d.signs[0].lane, 4);
  EXPECT_EQ(d.signs[1].lane, 0);
  EXPECT_EQ(d.signs[1].line, 17);
}

TEST(TrackDescription, ErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* expected;  // the start of the message
  };
  const Case cases[] = {
      {"straight 100\nwiggle 3\n", "line 2: unknown keyword 'wiggle'"},
      {"straight -5\n", "line 1: the straight's length"},
      {"straight 100 signs\n", "line 1: write: straight LENGTH"},
      {"straight 100 sign 150\n", "line 1: unknown word 'sign'"},
      {"\n\narc up 100 90\n", "line 3: an arc turns left or right"},
      {"arc right 10 90\n", "line 1: the arc's radius must be between"},
      {"arc right 100 90 clothoid 400\n", "line 1: the clothoids turn by more"},
      {"road 13\narc right 30 360\n", "line 2: the arc's radius must be at least 31.5 m"},
      {"name ../x\nstraight 100\n", "line 1: the name may hold only"},
      {"seed 1.5\n", "line 1: seed needs a whole number"},
      {"road abc\n", "line 1: road needs one number"},
      {"straight 500\nsection\n", "line 2: a section line must be followed"},
      {"straight 500\nsign 100 6\n", "line 2: write: sign DISTANCE LANE"},
      {"closed no\nstraight auto\n", "line 2: automatic straights need a closed track"},
      {"lane 3\nstraight 500 signs 150\n", "line 2: signs need lanes of 2.4 m"},
      {"road 20\nstraight 500 signs 150\n", "line 2: signs need a road between 12.0 and 13.2 m"},
      {"# nothing\n", "the description has no straight or arc"},
  };
  for (const Case& c : cases) {
    TrackDescription d;
    std::string error;
    EXPECT_FALSE(parse_track_description(c.text, &d, &error)) << c.text;
    // rfind with start position 0 can match only at index 0, so this is a starts-with check: the
    // expected text is a prefix and the rest of the message may vary.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "text: " << c.text << "\nmessage: " << error;
  }
}

// A square loop whose two automatic straights close it.
TEST(TrackDesign, AutomaticStraightsCloseTheLoop) {
  const char* text =
      "straight auto\narc right 80 90\nstraight auto\narc right 80 90 clothoid 20\nstraight 450\n"
      "arc right 80 90\nstraight 300\narc right 80 90\n";
  TrackDescription d;
  TrackDesign t;
  std::string error;
  ASSERT_TRUE(parse_track_description(text, &d, &error)) << error;
  ASSERT_TRUE(design_track(d, &t, &error)) << error;
  // Samples the start and a point just short of the full length, whose places and headings must
  // agree when the loop closes.
  CurvePoint start = design_at(t, 0), end = design_at(t, t.length - 1e-9);
  EXPECT_NEAR(start.x, end.x, 1e-6);
  EXPECT_NEAR(start.z, end.z, 1e-6);
  // std::remainder maps the heading into -pi to pi, so a full turn of 2 pi counts as 0.
  EXPECT_NEAR(std::remainder(end.heading, 2 * M_PI), 0, 1e-9);
  // Pieces 0 and 2 come from the two straight auto lines; a length above 1 m shows each got a real
  // share of the closing distance.
  EXPECT_GT(t.pieces[0].length, 1);
  EXPECT_GT(t.pieces[2].length, 1);
}

TEST(TrackDesign, LoopsThatCannotCloseAreRefused) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Every case parses and only design_track refuses it; find allows the expected text anywhere in
  // the message, including after a line prefix.
  const Case cases[] = {
      {"straight 300\narc right 80 90\nstraight 300\narc right 80 90\n",
       "a closed track must turn by 360 degrees in total; these curves turn by 180.00 degrees"},
      {"straight 300\narc right 80 180\nstraight 200\narc right 80 180\n", "the loop does not close"},
      {"straight 300\narc right 80 180\nstraight auto\narc right 100 180\n", "line 3: one automatic straight cannot close"},
      {"straight auto\narc right 200 90\nstraight auto\narc right 200 90\nstraight 400\narc right 50 90\nstraight 100\n"
       "arc right 50 90\n",
       "line 3: the automatic straight would be"},
      {"straight 300\narc right 80 90\nstraight auto\narc right 80 90\nstraight 300\narc right 80 90\nstraight auto\n"
       "arc right 80 90\n",
       "line 3: the two automatic straights are (nearly) parallel"},
      {"straight 300\narc right 80 180\nstraight 300\narc right 80 180\nsign 5000 2\n", "line 5: the sign stands beyond"},
      {"closed no\nstraight 400\nsign 900 2\n", "line 3: the sign stands beyond the end of the track (400.0 m)"},
      {"closed no\nstraight 200\n", "the track is shorter than 300 m"},
  };
  for (const Case& c : cases) {
    TrackDescription d;
    TrackDesign t;
    std::string error;
    // Asserting the parse first makes sure a failure below comes from the design step.
    ASSERT_TRUE(parse_track_description(c.text, &d, &error)) << c.text << error;
    EXPECT_FALSE(design_track(d, &t, &error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "text: " << c.text << "\nmessage: " << error;
  }
}

// Damaged descriptions are refused or built, never a crash.
TEST(TrackDescription, DamagedTextNeverCrashes) {
  std::string original = default_track_description();
  // Each seed gives its own Mutator and the sample text is damaged twice; there is no expectation,
  // so a round fails only by crashing, and design runs just on texts that parse, its result
  // ignored.
  for (uint64_t seed = 1, last = uint64_t(fuzz_rounds(300)); seed <= last; seed++) {
    Mutator m(fuzz_seed(seed));
    std::string text = m.mutate(m.mutate(original));
    TrackDescription d;
    TrackDesign t;
    std::string error;
    if (parse_track_description(text, &d, &error)) design_track(d, &t, &error);
  }
}

}  // namespace
