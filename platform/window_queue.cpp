// The window and its message queue (window_queue.h).
#include "platform/window_queue.h"

PlatWindowRecord TheWindow;
bool WindowExists = false;
std::deque<PlatMessage> MessageQueue;

PlatWindow window_handle() { return WindowExists ? &TheWindow : nullptr; }
