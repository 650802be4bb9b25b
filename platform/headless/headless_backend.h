// Inside the platform layer: the headless backend's window, which has no
// pixels (its paint only records the colour, so tests can see what was
// painted), and its sound device, which plays by the clock.
#pragma once
#include <cstdint>

void headless_window_fill(uint32_t colorref);
// Colour value 0x00BBGGRR of the last fill, 0xFFFFFFFF before any.
uint32_t headless_window_last_fill();
void headless_window_reset();

// Playback starts at now_ms; while it plays, catching up plays out the frames
// that the clock says have been played since the last call.
void headless_audio_start(uint32_t now_ms);
void headless_audio_catch_up();
