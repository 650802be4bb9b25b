// What keeps frame times steady and shows them: the C library allocator's
// settings for a long drive, and the frame-time log (DRIVETEST_FRAME_LOG=FILE:
// a header line, then one line per frame with its number, wall-clock and
// main-thread CPU milliseconds and the triangles drawn, tab-separated).
#pragma once
#include <cstdint>

// Fixes the allocator's trim, mmap and top-pad thresholds, so that memory the
// graphics driver frees and takes again every frame stays mapped (giving it
// back and faulting it in again costs the main thread milliseconds a frame).
void plat_tune_allocator();

// Opens the frame-time log named by DRIVETEST_FRAME_LOG, if set, and starts
// its clocks; false when it is set but cannot be written.
bool plat_frame_log_open();
// Ends one frame: writes its number, wall-clock ms and main-thread CPU ms
// since the previous call (or the open) and the triangles it drew. Nothing
// when no log is open.
void plat_frame_log_frame(uint32_t triangles);
void plat_frame_log_close();
