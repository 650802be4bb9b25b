// Inside the sdl backend: the functions its table (sdl_backend.cpp) is made
// of. Only platform/sdl/*.cpp include it.
#pragma once
#include "platform/plat_input.h"

#include <cstddef>
#include <cstdint>

// The hints of sdl_window.h; set before starting any SDL subsystem.
void plat_sdl_set_hints();

// The window (see sdl_window.h for what the graphics device may do with it).
bool plat_sdl_window_create(const char* title, int x, int y, int width, int height);
void plat_sdl_window_show();
void plat_sdl_show_cursor(bool show);
void plat_sdl_window_destroy();
// Fills the window with a colour through SDL's software window surface.
void plat_sdl_window_fill(uint8_t red, uint8_t green, uint8_t blue);

// DirectInput key code of an SDL scancode (0 when the key has none).
int plat_sdl_dik_from_scancode(int scancode);

// Turns the SDL events that have arrived into funnel input and messages.
void plat_sdl_pump_events();

// Game controllers through SDL's joystick API (a wheel is a joystick to SDL).
bool plat_sdl_input_create(char* error_name, size_t size);
void plat_sdl_input_destroy();
int plat_sdl_enum_joysticks(PlatDeviceInstance* out, int max);
// Opens the joystick with this instance identity; its axes go to the funnel.
bool plat_sdl_open_joystick(const uint8_t instance_guid[16]);
void plat_sdl_close_joystick();
// SDL instance id of the opened joystick, -1 when none is open.
int32_t plat_sdl_joystick_instance();
// The opened joystick, null when none is open (sdl_haptic.cpp opens its
// force feedback from it).
struct _SDL_Joystick* plat_sdl_joystick_handle();

// Force feedback of the opened joystick through SDL's haptic API
// (sdl_haptic.cpp): the backend table's haptic entries. The effects a
// joystick index offers (0 none) serve the device list.
void plat_sdl_haptic_start();  // with the joystick subsystem; a failure leaves force feedback out
void plat_sdl_haptic_quit();
uint32_t plat_sdl_haptic_effects(struct _SDL_Joystick* joystick);
uint32_t plat_sdl_haptic_open(char* error, size_t size);
void plat_sdl_haptic_close();
bool plat_sdl_haptic_constant(float level, uint32_t length_ms);
bool plat_sdl_haptic_spring_damper(float spring, float damper, uint32_t length_ms);
void plat_sdl_haptic_stop();
bool plat_sdl_haptic_autocentre(int percent);

// The sound device (sdl_audio.cpp). While the device is locked its callback
// does not run.
bool plat_sdl_audio_open(char* error, size_t size);
void plat_sdl_audio_close();
void plat_sdl_audio_lock_device();
void plat_sdl_audio_unlock_device();
