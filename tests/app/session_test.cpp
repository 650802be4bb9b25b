// The frame clock and the main loop: smoothing, the 1 s cap and its line, the 20 ms
// history of the first frame, and Escape ending the loop after its frame.
#include "app/session.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// The main loop's session globals go back to their start values after each test.
struct MainLoop : testing::Test {
  ~MainLoop() override {
    FixedFrameMs = 0;
    FrameLimit = 0;
    Running = false;
  }
};

TEST(FrameClock, FrameTimeIsTheCappedMeanOfTheLastTwoDurations) {
  const struct {
    uint32_t d, previous;
    float expected;
  } cases[] = {
      {0, 20, float(20 * 0.0005)},        // first frame of nothing: the 20 ms history alone, 0.01 s
      {10, 20, float(30 * 0.0005)},       // first frame of 10 ms
      {16, 17, float(33 * 0.0005)},
      {1000, 20, float(1020 * 0.0005)},   // a 1 s frame
      {10, 1000, float(1010 * 0.0005)},   // the next: (1000 + 10) x 0.0005 = 0.505
      {500, 500, 0.5f},                   // slow frames are simulated in full
      {1000, 1000, 1.0f},                 // exactly the cap
      {3000, 20, 1.0f},                   // a stall of 3 s: (3000 + 20) x 0.0005 = 1.51, cut
      {0xFFFFFFFFu, 20, float(19 * 0.0005)},  // the sum is taken modulo 2^32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " + " << c.previous);
    EXPECT_EQ(smoothed_frame_time(c.d, c.previous), c.expected);
  }
}

TEST_F(MainLoop, EscapeHeldEndsTheLoopAfterItsFrameCompletes) {
  ScriptedInput in("frame 5 keydown 0x01\n");
  FixedFrameMs = 10;
  Running = true;
  uint32_t start = plat_tick_ms();
  run_main_loop();
  EXPECT_FALSE(Running);
  EXPECT_EQ(FramesDone, 5u);                 // the Escape frame ran to its end
  EXPECT_EQ(plat_tick_ms() - start, 50u);    // five frames of 10 ms
  EXPECT_EQ(LastFrameMs, 10u);
  EXPECT_EQ(FrameTime, float(20 * 0.0005));  // 10 ms frames after the first
}

TEST_F(MainLoop, TheFirstFrameUsesTwentyMillisecondsOfHistory) {
  ScriptedInput in("frame 1 keydown 0x01\n");
  FixedFrameMs = 40;
  Running = true;
  run_main_loop();
  EXPECT_EQ(FramesDone, 1u);
  EXPECT_EQ(FrameTime, float(60 * 0.0005));
}

// Steps over 1 s are cut, with one line at the end of the drive saying how
// far the simulation fell behind; the first frame (the cars held) is left out.
TEST_F(MainLoop, FramesOverASecondAreCutWithOneLine) {
  const struct {
    uint32_t frame_ms, frames;
    float frame_time;
    const char* line;
  } cases[] = {
      {1000, 3, 1.0f, ""},
      {10, 3, 0.01f, ""},
      {2500, 2, 1.0f,
       "Frames up to 2500 ms were cut to 1000 ms: the simulation ran slower than real time "
       "(1 frame, 1.5 s not simulated)\n"},
      {2500, 4, 1.0f,
       "Frames up to 2500 ms were cut to 1000 ms: the simulation ran slower than real time "
       "(3 frames, 4.5 s not simulated)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.frame_ms << " ms");
    ScriptedInput in("");
    TempDir dir;
    const std::string log = dir.file("debug.txt");
    setenv("DRIVETEST_DEBUG_LOG", log.c_str(), 1);
    FixedFrameMs = c.frame_ms;
    FrameLimit = c.frames;
    Running = true;
    run_main_loop();
    unsetenv("DRIVETEST_DEBUG_LOG");
    EXPECT_EQ(FramesDone, c.frames);
    EXPECT_EQ(FrameTime, c.frame_time);
    EXPECT_EQ(LastFrameMs, c.frame_ms);
    EXPECT_EQ(read_file_bytes(log), c.line);
  }
}

TEST_F(MainLoop, EscapePressedAndReleasedBeforeTheReadIsNotSeen) {
  // The keyboard is read as a state: a key that is up again at the poll did not count.
  ScriptedInput in("frame 2 keydown 0x01\nframe 2 keyup 0x01\nframe 4 keydown 0x01\n");
  FixedFrameMs = 10;
  Running = true;
  run_main_loop();
  EXPECT_EQ(FramesDone, 4u);
}

// --frames N ends the drive after frame N as Escape held at its poll would;
// an earlier Escape still ends it first.
TEST_F(MainLoop, TheFrameLimitEndsTheLoopLikeEscape) {
  const struct {
    const char* script;
    uint32_t limit;
    uint32_t frames;
  } cases[] = {
      {"", 7, 7},
      {"", 1, 1},
      {"frame 3 keydown 0x01\n", 7, 3},
      {"frame 9 keydown 0x01\n", 4, 4},
      {"frame 4 keydown 0x01\n", 4, 4},
  };
  for (const auto& c : cases) {
    ScriptedInput in(c.script);
    FixedFrameMs = 10;
    FrameLimit = c.limit;
    Running = true;
    uint32_t start = plat_tick_ms();
    run_main_loop();
    FrameLimit = 0;
    EXPECT_FALSE(Running);
    EXPECT_EQ(FramesDone, c.frames) << c.script << " limit " << c.limit;
    EXPECT_EQ(plat_tick_ms() - start, 10 * c.frames);  // every frame ran to its end
  }
}

TEST_F(MainLoop, TheFirstPresentedFrameClearsFirstFrame) {
  ScriptedInput in("frame 1 keydown 0x01\n");
  FixedFrameMs = 10;
  FirstFrame = true;
  Running = true;
  run_main_loop();
  EXPECT_EQ(FramesDone, 1u);
  EXPECT_FALSE(FirstFrame);
}

}  // namespace
