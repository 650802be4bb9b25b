// The headless backend's table: a window without pixels, no window system and
// no game controllers (input comes only from the script), a sound device that
// plays by the clock, and the memory device. A new port starts from here.
#include "platform/backend_ops.h"
#include "platform/gfx_internal.h"
#include "platform/headless/headless_backend.h"

#include <cstdio>

namespace {

bool window_create(const char*, int, int, int, int) {
  headless_window_reset();
  return true;
}
void window_show() {}
void window_show_cursor(bool) {}
void window_destroy() {}
void pump_events() {}  // no window system: the script delivers everything

bool input_create(char* error_name, size_t size) {
  if (error_name && size) error_name[0] = 0;
  return true;
}
void input_destroy() {}
int enum_joysticks(PlatDeviceInstance*, int) { return 0; }
bool open_joystick(const uint8_t[16]) { return false; }  // nothing was listed to open
void close_joystick() {}

// No real wheel, so no force feedback of its own (the scripted wheel's
// recording device is common to both backends).
uint32_t haptic_open(char* error, size_t size) {
  if (error && size) snprintf(error, size, "no device");
  return 0;
}
void haptic_close() {}
bool haptic_constant(float, uint32_t) { return false; }
bool haptic_spring_damper(float, float, uint32_t) { return false; }
void haptic_stop() {}
bool haptic_autocentre(int) { return false; }

bool audio_open(char* error, size_t size) {
  if (error && size) error[0] = 0;
  return true;
}
void audio_close() {}
void audio_guard_end() {}

}  // namespace

const PlatBackendOps HeadlessBackendOps = {
    .window_create = window_create,
    .window_show = window_show,
    .window_show_cursor = window_show_cursor,
    .window_destroy = window_destroy,
    .window_fill = headless_window_fill,
    .pump_events = pump_events,
    .input_create = input_create,
    .input_destroy = input_destroy,
    .enum_joysticks = enum_joysticks,
    .open_joystick = open_joystick,
    .close_joystick = close_joystick,
    .haptic_open = haptic_open,
    .haptic_close = haptic_close,
    .haptic_constant = haptic_constant,
    .haptic_spring_damper = haptic_spring_damper,
    .haptic_stop = haptic_stop,
    .haptic_autocentre = haptic_autocentre,
    .audio_open = audio_open,
    .audio_close = audio_close,
    .audio_start = headless_audio_start,
    .audio_guard_begin = headless_audio_catch_up,
    .audio_guard_end = audio_guard_end,
    .gfx = &MemoryGfxBackend,
};
