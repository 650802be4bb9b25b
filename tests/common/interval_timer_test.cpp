// The shared interval timer measures work in real milliseconds, also while the
// simulation runs on the virtual clock of --fixed-frame-ms.
#include "common/services.h"
#include "platform/plat_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(IntervalTimer, CountsRealTimeUnderTheVirtualClock) {
  for (bool virtual_clock : {false, true}) {
    plat_clock_set_virtual(virtual_clock);
    elapsed_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    plat_clock_advance(1000);  // simulated time is not work
    const uint32_t ms = elapsed_ms();
    EXPECT_GE(ms, 25u) << (virtual_clock ? "virtual" : "real") << " clock";
    EXPECT_LT(ms, 900u) << (virtual_clock ? "virtual" : "real") << " clock";
    if (virtual_clock) {
      EXPECT_EQ(plat_tick_ms(), 1000u) << "the frame clock stays virtual";
    }
  }
  plat_clock_set_virtual(false);
}

}  // namespace
