// The sdl backend's table: a real window and its events, SDL joysticks, SDL
// audio and the OpenGL device.
#include "platform/backend_ops.h"
#include "platform/gfx_internal.h"
#include "platform/sdl/sdl_backend.h"

namespace {

void fill(uint32_t colorref) { sdl_window_fill(uint8_t(colorref), uint8_t(colorref >> 8), uint8_t(colorref >> 16)); }
void no_audio_start(uint32_t) {}

}  // namespace

const PlatBackendOps SdlBackendOps = {
    .window_create = sdl_window_create,
    .window_show = sdl_window_show,
    .window_show_cursor = sdl_show_cursor,
    .window_destroy = sdl_window_destroy,
    .window_fill = fill,
    .pump_events = sdl_pump_events,
    .input_create = sdl_input_create,
    .input_destroy = sdl_input_destroy,
    .enum_joysticks = sdl_enum_joysticks,
    .open_joystick = sdl_open_joystick,
    .close_joystick = sdl_close_joystick,
    .haptic_open = sdl_haptic_open,
    .haptic_close = sdl_haptic_close,
    .haptic_constant = sdl_haptic_constant,
    .haptic_spring_damper = sdl_haptic_spring_damper,
    .haptic_stop = sdl_haptic_stop,
    .haptic_autocentre = sdl_haptic_autocentre,
    .audio_open = sdl_audio_open,
    .audio_close = sdl_audio_close,
    .audio_start = no_audio_start,  // SDL's callback plays from the cursor as soon as Playing is set
    .audio_guard_begin = sdl_audio_lock_device,
    .audio_guard_end = sdl_audio_unlock_device,
    .gfx = &GlGfxBackend,
};
