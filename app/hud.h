// The HUD drawn over the 3-D picture: the marker number, the rev counter with
// the digital speed, and the experimenter's debug, acceleration measurement
// and car parameter editor overlays.
#pragma once
#include <cstdint>

// Draws the HUD of the viewed car for this frame. Reads the simulation only;
// the one value it changes is MarkerShowTime, counted down by FrameTime while
// the marker is shown.
void draw_hud();

// A value shown with "%i": truncated toward zero, NaN as 0, clamped to the
// 32-bit range, so no data makes the conversion undefined.
int32_t hud_int(double value);
