// Inside the platform layer: the one funnel all input passes through
// (input_funnel.cpp). The window system's events (sdl backend) and the input
// script change the device state (input_state.h) and queue window messages
// (window_queue.h) only through these calls, and the funnel writes each input
// to the script recorder. Calls run one way: the backends and the script call
// the funnel; the funnel calls nothing above it.
#pragma once
#include <cstdint>

// A key by DirectInput code went down or up (repeat: an auto-repeated
// key-down of a held key). Sets the keyboard state and queues the key message
// with the key's virtual-key code, as a system key message for F10 and while
// Alt is held.
void funnel_key(int dik, bool down, bool repeat);
// Queues a message for the window (dropped when the queue is full).
void funnel_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// A key-down message of virtual-key code vk alone, without a key going down
// in the keyboard state (the script's "vkey").
void funnel_vkey(int vk);
void funnel_mouse_motion(int32_t dx, int32_t dy);
void funnel_mouse_button(int index, bool down);  // index 0 ... 3
void funnel_axis(int index, int32_t raw);        // index 0 ... 7, raw 0 ... 65535
void funnel_joy_button(int index, bool down);    // index 0 ... 31
// A game controller was plugged in: the device list changed.
void funnel_device_arrived();
// A game controller was unplugged; opened: it is the open one, which from now
// on reads as unplugged (its axes centred) until a controller is opened again.
void funnel_device_removed(bool opened);
// The script's controller was unplugged (funnel_device_removed, opened
// when it is the open controller).
void funnel_scripted_controller_removed();
// The window lost the keyboard focus: every acquired device reports itself
// lost once, so the reader acquires it again.
void funnel_focus_lost();
// The window needs painting.
void funnel_invalidate();
