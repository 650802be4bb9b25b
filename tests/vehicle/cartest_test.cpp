// The cartest tool on the sample world: the sample car's figures are those of
// a mid-size car, gear changes come in order, and a wrong car or argument is
// refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "worldgen/world_support.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun run_cartest(const std::string& args) {
  TempDir capture;
  const std::string out = capture.file("out.txt"), err = capture.file("err.txt");
  const std::string cmd = "cd '" + sample_world().root + "' && LSAN_OPTIONS=suppressions=" DT_SOURCE_DIR
                          "/tests/support/lsan_third_party.supp:print_suppressions=0 '" DT_BIN_DIR
                          "/tools/cartest' " + args + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file_bytes(out);
  r.err = read_file_bytes(err);
  return r;
}

// The number after "label" on its line; NaN when the line is missing.
double figure(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + label.size());
}

TEST(Cartest, SampleCarHasTheFiguresOfAMidSizeCar) {
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  const ToolRun r = run_cartest("kzl");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Car: kzl \"KZL 1.8\""), std::string::npos) << r.out;
  struct Range {
    const char* label;
    double lo, hi;
  };
  const Range ranges[] = {
      {"0-100 km/h: ", 7, 15},
      {"Braking 100-0 km/h: ", 30, 60},
      {"Skid pad 40 m: ", 0.7, 1.3},
      {"Top speed: ", 160, 230},
  };
  for (const Range& range : ranges) {
    const double v = figure(r.out, range.label);
    EXPECT_GE(v, range.lo) << range.label << "\n" << r.out;
    EXPECT_LE(v, range.hi) << range.label << "\n" << r.out;
  }
  // Every up-shift of a five-speed box, each at a higher speed than the last.
  double last = 0;
  for (int g = 1; g < 5; g++) {
    const std::string label = std::to_string(g) + "-" + std::to_string(g + 1) + " at ";
    const double v = figure(r.out, label);
    EXPECT_GT(v, last) << label << "\n" << r.out;
    last = v;
  }
  EXPECT_LT(last, figure(r.out, "Top speed: "));
}

// Slow frames (software rendering) give the figures of 10 ms frames: the
// simulator steps a frame over 50 ms in equal parts, so the car reaches
// 100 km/h in the same time, brakes in the same distance and stays at rest.
TEST(Cartest, SlowFramesGiveTheFiguresOfShortFrames) {
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  const ToolRun base = run_cartest("--frame-ms 10 kzl");
  ASSERT_EQ(base.status, 0) << base.err;
  const double accel = figure(base.out, "0-100 km/h: "), braking = figure(base.out, "Braking 100-0 km/h: ");
  ASSERT_GT(accel, 0.0) << base.out;
  ASSERT_GT(braking, 0.0) << base.out;
  EXPECT_LT(figure(base.out, "At rest after 10 s without input: "), 0.1) << base.out;
  for (int ms : {50, 100, 150, 200, 500, 1000}) {
    SCOPED_TRACE(std::to_string(ms) + " ms frames");
    const ToolRun r = run_cartest("--frame-ms " + std::to_string(ms) + " kzl");
    ASSERT_EQ(r.status, 0) << r.err;
    std::printf("%d ms frames: 0-100 km/h %.2f s (10 ms: %.2f s), braking %.1f m (10 ms: %.1f m), at rest %.2f km/h\n",
                ms, figure(r.out, "0-100 km/h: "), accel, figure(r.out, "Braking 100-0 km/h: "), braking,
                figure(r.out, "At rest after 10 s without input: "));
    EXPECT_NEAR(figure(r.out, "0-100 km/h: "), accel, 0.05 * accel) << r.out;
    EXPECT_NEAR(figure(r.out, "Braking 100-0 km/h: "), braking, 0.05 * braking) << r.out;
    EXPECT_LT(figure(r.out, "At rest after 10 s without input: "), 0.1) << r.out;
  }
}

TEST(Cartest, RefusesABadFrameTime) {
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  for (const char* args : {"--frame-ms 0 kzl", "--frame-ms 1001", "--frame-ms", "--frame-ms 10x kzl"}) {
    const ToolRun r = run_cartest(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: cartest [--frame-ms N] [CAR]"), std::string::npos) << args << "\n" << r.err;
  }
}

TEST(Cartest, DefaultIsTheFirstCarOfTheCatalogue) {
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  const ToolRun r = run_cartest("");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Car: kzl ", 0), 0u) << r.out;
}

TEST(Cartest, RefusesAnUnknownCarAndBadArguments) {
  ASSERT_TRUE(sample_world().ok) << sample_world().error;
  const ToolRun unknown = run_cartest("nocar");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no car \"nocar\""), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.out, "");
  const ToolRun bad = run_cartest("kzl vtr");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("usage: cartest [--frame-ms N] [CAR]"), std::string::npos) << bad.err;
}

}  // namespace
