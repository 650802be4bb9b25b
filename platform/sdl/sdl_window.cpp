// The SDL window: creation with the hints the program needs, show, cursor,
// painting through the software window surface, destruction.
#include "platform/sdl/sdl_window.h"

#include "platform/sdl/sdl_backend.h"
#if defined(__SANITIZE_ADDRESS__)
#include "platform/sanitizer/sanitizer_keep_loaded.h"
#endif

#include <SDL.h>

static SDL_Window* Window = nullptr;

void sdl_set_hints() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SDL_Window* sdl_window_handle() { return Window; }

bool sdl_window_create(const char* title, int x, int y, int width, int height) {
  sdl_set_hints();
  // Failures print nothing: the program does not verify window creation.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  Window = SDL_CreateWindow(title, x, y, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!Window) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

// Shown and raised: the window manager gives it the focus, as a newly shown
// window gets it on Windows.
void sdl_window_show() {
  if (!Window) return;
  SDL_ShowWindow(Window);
  SDL_RaiseWindow(Window);
}

void sdl_show_cursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void sdl_window_destroy() {
  if (!Window) return;
#if defined(__SANITIZE_ADDRESS__)
  // The window and the video take the OpenGL driver out of memory, whose own
  // leaks the exit-time check could then no longer name (and suppress) by library.
  sanitizer_keep_loaded_libraries();
#endif
  SDL_DestroyWindow(Window);
  Window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void sdl_window_fill(uint8_t red, uint8_t green, uint8_t blue) {
  if (!Window) return;
  SDL_Surface* surface = SDL_GetWindowSurface(Window);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, red, green, blue));
  SDL_UpdateWindowSurface(Window);
}
