// Inside the platform layer: the headless backend's window, which has no
// pixels; its paint only records the colour, so tests can see what was painted.
#pragma once
#include <cstdint>

void plat_headless_window_fill(uint32_t colorref);
// Colour value 0x00BBGGRR of the last fill, 0xFFFFFFFF before any.
uint32_t plat_headless_window_last_fill();
void plat_headless_window_reset();
