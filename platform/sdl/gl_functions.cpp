// The OpenGL function pointers of systems whose OpenGL library exports only
// the oldest functions (Windows), looked up through SDL.
#include "platform/sdl/gl_internal.h"

#include <SDL.h>

#ifdef _WIN32
#define DT_GL_FUNCTION(type, name) type name = nullptr;
#include "platform/sdl/gl_functions.inc"
#undef DT_GL_FUNCTION

bool gl_load_functions(const char** missing) {
#define DT_GL_FUNCTION(type, name)                                   \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));       \
  if (!name) {                                                       \
    *missing = #name;                                                \
    return false;                                                    \
  }
#include "platform/sdl/gl_functions.inc"
#undef DT_GL_FUNCTION
  return true;
}
#else
bool gl_load_functions(const char** missing) {
  *missing = nullptr;
  return true;
}
#endif
