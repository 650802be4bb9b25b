// The frame clock and the main loop: smoothing, the 0.2 s cap, the 20 ms
// history of the first frame, and Escape ending the loop after its frame.
#include "app/session.h"
#include "support/scripted_input.h"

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
      {1000, 20, 0.2f},                   // a 1 s frame
      {10, 1000, 0.2f},                   // the next: (1000 + 10) x 0.0005 = 0.505, capped
      {100, 250, float(350 * 0.0005)},    // (250 + 100) x 0.0005 = 0.175, under the cap
      {200, 200, 0.2f},                   // exactly the cap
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

TEST_F(MainLoop, LongFramesAreCapped) {
  ScriptedInput in("frame 2 keydown 0x01\n");
  FixedFrameMs = 1000;
  Running = true;
  run_main_loop();
  EXPECT_EQ(FramesDone, 2u);
  EXPECT_EQ(FrameTime, 0.2f);
  EXPECT_EQ(LastFrameMs, 1000u);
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
