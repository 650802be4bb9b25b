// The millisecond tick of the frames: the system's monotonic clock, or a
// virtual one that only the program moves, so runs are reproducible.
#include "platform/plat_os.h"

static bool VirtualClock = false;
static uint32_t VirtualTick = 0;

uint32_t plat_tick_ms() {
  if (VirtualClock) return VirtualTick;
  return plat_real_tick_ms();
}

void plat_clock_set_virtual(bool on) {
  VirtualClock = on;
  VirtualTick = 0;
}

bool plat_clock_is_virtual() { return VirtualClock; }

void plat_clock_advance(uint32_t ms) {
  if (VirtualClock) VirtualTick += ms;
}
