// The sdl backend's window, shared with the sdl graphics device.
//
// plat_window_create makes it with SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS,
// hidden, 800 x 600 at (0, 0); plat_window_show shows it. The graphics device
// creates its OpenGL context on sdl_window_handle() and turns the window full
// screen at Xres x Yres, or keeps it as it is when plat_window_windowed()
// (the --windowed option).
//
// Painting: a paint message fills the window through SDL's software window
// surface (SDL_HINT_FRAMEBUFFER_ACCELERATION is "0", so no SDL renderer or
// second GL context is ever made on the window). Once the device draws, it
// calls plat_window_set_painted_by_device(true) (platform/plat_window.h),
// right after creating its context, and false when it releases it; while that
// is on, paint messages draw nothing and never touch the surface.
//
// Hints set before SDL's video or joystick subsystem starts:
// SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS "1" (the wheel keeps working
// without the focus), SDL_HINT_NO_SIGNAL_HANDLERS "1" (Ctrl+C and SIGTERM stop
// the program as usual; SDL would turn them into close requests, which the
// program ignores), SDL_HINT_FRAMEBUFFER_ACCELERATION "0".
#pragma once
#include <SDL.h>

// The window, nullptr when there is none.
SDL_Window* sdl_window_handle();
