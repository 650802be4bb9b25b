// Inside the platform layer: the one window and its message queue. The funnel
// (input_funnel.cpp) queues messages and marks the window for painting; the
// window functions (window.cpp) make the window and take the messages.
#pragma once
#include <cstddef>
#include <deque>

#include "platform/plat_window.h"

struct PlatWindowRecord {
  PlatWindowProc proc;
  bool visible;
  bool needs_paint;
};

extern PlatWindowRecord TheWindow;
extern bool WindowExists;

// Windows keeps at most 10,000 posted messages per thread; further posts fail.
const size_t MaxQueuedMessages = 10000;
extern std::deque<PlatMessage> MessageQueue;

// The window's handle; nullptr while there is none.
PlatWindow window_handle();
