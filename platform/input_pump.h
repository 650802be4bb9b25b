// Inside the platform layer: taking in the input delivered so far, before the
// device state or the window's messages are read (input.cpp): the window
// system's pending events once per frame, then the script events that are due.
// Both come in through the funnel (input_funnel.h).
#pragma once

void input_pump();
