// Inside the platform layer: the one funnel all input passes through. The
// window system's events (sdl backend) and the input script change device
// state and queue window messages only through these calls.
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
// Takes in everything delivered so far: the backend's pending events, then
// the script events that are due.
void funnel_pump();

// True for the instance identity of the scripted controller (its force
// feedback is the recording device).
bool funnel_scripted_identity(const uint8_t instance_guid[16]);
// The effects the recording device offers (haptic.cpp).
uint32_t haptic_recorder_effects();

// Virtual-key code of a DirectInput key code (0 when the key has none).
int vk_from_dik(int dik);

// Script side of the funnel.
void script_deliver_due();         // feeds the due events into the funnel
bool script_moves_controller();    // the script has controller axis events
bool script_controller_plugged();  // its controller is plugged in (not after "unplug" until "plug")
void script_begin_frame();         // the next frame number becomes due

// Recorder side of the funnel: while recording, one script line for an event
// at the current frame ("frame N " + the formatted event).
void recorder_event(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void recorder_begin_frame();  // the next frame number
// Window-system events are taken in once per frame, at the frame's first
// pump (any number of times before the first frame), so that a recorded
// event replays at the same place of its frame.
bool window_events_due();
