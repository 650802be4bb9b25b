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
    plat_sdl_window_create,
    plat_sdl_window_show,
    plat_sdl_show_cursor,
    plat_sdl_window_destroy,
    fill,
    plat_sdl_pump_events,
    plat_sdl_input_create,
    plat_sdl_input_destroy,
    plat_sdl_enum_joysticks,
    plat_sdl_open_joystick,
    plat_sdl_close_joystick,
    plat_sdl_haptic_open,
    plat_sdl_haptic_close,
    plat_sdl_haptic_constant,
    plat_sdl_haptic_spring_damper,
    plat_sdl_haptic_stop,
    plat_sdl_haptic_autocentre,
    plat_sdl_audio_open,
    plat_sdl_audio_close,
    no_audio_start,  // SDL's callback plays from the cursor as soon as Playing is set
    plat_sdl_audio_lock_device,
    plat_sdl_audio_unlock_device,
    &GlGfxBackend,
};
