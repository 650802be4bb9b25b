// Inside the platform layer: the script recorder's side of the input (starting
// and ending a recording are plat_script.h). While recording, every input the
// funnel takes in becomes one script line at the current frame.
#pragma once

// One script line for an event at the current frame ("frame N " + the
// formatted event); nothing while not recording.
void recorder_event(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void recorder_begin_frame();  // the next frame number
