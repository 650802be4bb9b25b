// The sdl backend's table: a real window and its events, SDL joysticks, SDL
// audio and the OpenGL device.
#include "platform/backend_ops.h"
#include "platform/gfx_internal.h"
#include "platform/sdl/sdl_backend.h"

namespace {

void fill(uint32_t colorref) { plat_sdl_window_fill(uint8_t(colorref), uint8_t(colorref >> 8), uint8_t(colorref >> 16)); }
void no_audio_start(uint32_t) {}

}  // namespace

const PlatBackendOps SdlBackendOps = {
    .window_create = plat_sdl_window_create,
    .window_show = plat_sdl_window_show,
    .window_show_cursor = plat_sdl_show_cursor,
    .window_destroy = plat_sdl_window_destroy,
    .window_fill = fill,
    .pump_events = plat_sdl_pump_events,
    .input_create = plat_sdl_input_create,
    .input_destroy = plat_sdl_input_destroy,
    .enum_joysticks = plat_sdl_enum_joysticks,
    .open_joystick = plat_sdl_open_joystick,
    .close_joystick = plat_sdl_close_joystick,
    .haptic_open = plat_sdl_haptic_open,
    .haptic_close = plat_sdl_haptic_close,
    .haptic_constant = plat_sdl_haptic_constant,
    .haptic_spring_damper = plat_sdl_haptic_spring_damper,
    .haptic_stop = plat_sdl_haptic_stop,
    .haptic_autocentre = plat_sdl_haptic_autocentre,
    .audio_open = plat_sdl_audio_open,
    .audio_close = plat_sdl_audio_close,
    .audio_start = no_audio_start,  // SDL's callback plays from the cursor as soon as Playing is set
    .audio_guard_begin = plat_sdl_audio_lock_device,
    .audio_guard_end = plat_sdl_audio_unlock_device,
    .gfx = &GlGfxBackend,
};
