// The headless backend's window: no pixels, only the last fill colour.
#include "platform/headless/headless_backend.h"

static uint32_t LastFill = 0xFFFFFFFFu;

void headless_window_fill(uint32_t colorref) { LastFill = colorref; }
uint32_t headless_window_last_fill() { return LastFill; }
void headless_window_reset() { LastFill = 0xFFFFFFFFu; }
