// Inside the sdl backend: the functions its table (sdl_backend.cpp) is made
// of. Only platform/sdl/*.cpp include it.
#pragma once
#include "platform/plat_input.h"

#include <cstddef>
#include <cstdint>

// The hints of sdl_window.h; set before starting any SDL subsystem.
void sdl_set_hints();

// The window (see sdl_window.h for what the graphics device may do with it).
bool sdl_window_create(const char* title, int x, int y, int width, int height);
void sdl_window_show();
void sdl_show_cursor(bool show);
void sdl_window_destroy();
// Fills the window with a colour through SDL's software window surface.
void sdl_window_fill(uint8_t red, uint8_t green, uint8_t blue);

// DirectInput key code of an SDL scancode (0 when the key has none).
int sdl_dik_from_scancode(int scancode);

// Turns the SDL events that have arrived into funnel input and messages.
void sdl_pump_events();

// Game controllers through SDL's joystick API (a wheel is a joystick to SDL).
bool sdl_input_create(char* error_name, size_t size);
void sdl_input_destroy();
int sdl_enum_joysticks(PlatDeviceInstance* out, int max);
// Opens the joystick with this instance identity; its axes go to the funnel.
bool sdl_open_joystick(const uint8_t instance_guid[16]);
void sdl_close_joystick();
// SDL instance id of the opened joystick, -1 when none is open.
int32_t sdl_joystick_instance();
// The opened joystick, null when none is open (sdl_haptic.cpp opens its
// force feedback from it).
struct _SDL_Joystick* sdl_joystick_handle();

// Force feedback of the opened joystick through SDL's haptic API
// (sdl_haptic.cpp): the backend table's haptic entries. The effects a
// joystick index offers (0 none) serve the device list.
void sdl_haptic_start();  // with the joystick subsystem; a failure leaves force feedback out
void sdl_haptic_quit();
uint32_t sdl_haptic_effects(struct _SDL_Joystick* joystick);
uint32_t sdl_haptic_open(char* error, size_t size);
void sdl_haptic_close();
bool sdl_haptic_constant(float level, uint32_t length_ms);
bool sdl_haptic_spring_damper(float spring, float damper, uint32_t length_ms);
void sdl_haptic_stop();
bool sdl_haptic_autocentre(int percent);

// The sound device (sdl_audio.cpp). While the device is locked its callback
// does not run.
bool sdl_audio_open(char* error, size_t size);
void sdl_audio_close();
void sdl_audio_lock_device();
void sdl_audio_unlock_device();
