// Game controllers through SDL's joystick API (SDL does not count a wheel as a
// game controller): the list of attached joysticks and the one opened
// joystick, whose axes and buttons arrive as SDL events (sdl_events.cpp).
#include "platform/input_funnel.h"
#include "platform/input_identity.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

// Instance identity (input_identity.h): the kind KIND_DEVICE_JOYSTICK, bytes
// 4 ... 7 the SDL instance id.

static bool Started = false;
static SDL_Joystick* Joystick = nullptr;

bool sdl_input_create(char* error_name, size_t size) {
  sdl_set_hints();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    if (error_name && size) snprintf(error_name, size, "%s", SDL_GetError());
    return false;
  }
  Started = true;
  sdl_haptic_start();
  return true;
}

void sdl_input_destroy() {
  sdl_close_joystick();
  sdl_haptic_quit();
  if (Started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  Started = false;
}

static uint32_t device_type(SDL_JoystickType type) {
  switch (type) {
    case SDL_JOYSTICK_TYPE_WHEEL: return PLAT_DEVICE_DRIVING;
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return PLAT_DEVICE_GAMEPAD;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return PLAT_DEVICE_FLIGHT;
    case SDL_JOYSTICK_TYPE_THROTTLE: return PLAT_DEVICE_SUPPLEMENTAL;
    default: return PLAT_DEVICE_JOYSTICK;
  }
}

int sdl_enum_joysticks(PlatDeviceInstance* out, int max) {
  if (!Started) return 0;
  int n = 0;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count && n < max; i++) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0) continue;
    PlatDeviceInstance* d = &out[n++];
    memset(d, 0, sizeof *d);
    d->instance_guid[0] = KIND_DEVICE_JOYSTICK;
    memcpy(d->instance_guid + 4, &id, 4);
    memcpy(d->instance_guid + 12, IdentityTag, 4);
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    memcpy(d->product_guid, guid.data, 16);
    d->dev_type = device_type(SDL_JoystickGetDeviceType(i));
    // The axis count needs the device open for a moment.
    SDL_Joystick* probe = SDL_JoystickOpen(i);
    d->axis_count = probe ? SDL_JoystickNumAxes(probe) : 0;
    d->haptic_effects = sdl_haptic_effects(probe);
    if (probe) SDL_JoystickClose(probe);
    const char* name = SDL_JoystickNameForIndex(i);
    snprintf(d->product_name, sizeof d->product_name, "%s", name ? name : "");
    snprintf(d->instance_name, sizeof d->instance_name, "%s", name ? name : "");
  }
  return n;
}

bool sdl_open_joystick(const uint8_t instance_guid[16]) {
  if (!Started || Joystick) return false;
  SDL_JoystickID id;
  memcpy(&id, instance_guid + 4, 4);
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
    Joystick = SDL_JoystickOpen(i);
    if (!Joystick) return false;
    // The state until the first events: where the axes and buttons stand now.
    int axes = SDL_JoystickNumAxes(Joystick);
    for (int a = 0; a < axes && a < PLAT_JOY_AXES; a++) funnel_axis(a, int32_t(SDL_JoystickGetAxis(Joystick, a)) + 32768);
    int buttons = SDL_JoystickNumButtons(Joystick);
    for (int b = 0; b < buttons && b < 32; b++) funnel_joy_button(b, SDL_JoystickGetButton(Joystick, b) != 0);
    return true;
  }
  return false;
}

void sdl_close_joystick() {
  // Its force feedback first: closed after the joystick, SDL may lose it.
  sdl_haptic_close();
  if (Joystick) SDL_JoystickClose(Joystick);
  Joystick = nullptr;
}

SDL_Joystick* sdl_joystick_handle() { return Joystick; }

int32_t sdl_joystick_instance() { return Joystick ? SDL_JoystickInstanceID(Joystick) : -1; }
