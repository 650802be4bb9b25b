// Force feedback of the opened joystick through SDL's haptic API. One
// constant force on the steering axis, updated and started again on every
// send so that its finite length counts from the latest frame; or, for a
// wheel without a constant force, a spring and a damper renewed the same way.
#include "platform/plat_haptic.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <cstdio>
#include <initializer_list>

static bool Started = false;
static SDL_Haptic* Haptic = nullptr;
static unsigned int Features = 0;  // SDL_HapticQuery of the open device
static int ConstantEffect = -1;    // effect ids, -1 until first sent
static int SpringEffect = -1;
static int DamperEffect = -1;

static const int16_t FullLevel = 32767;

void sdl_haptic_start() {
  if (!Started) Started = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
}

void sdl_haptic_quit() {
  sdl_haptic_close();
  if (Started) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  Started = false;
}

static uint32_t effects_of(unsigned int features) {
  uint32_t e = 0;
  if (features & SDL_HAPTIC_CONSTANT) e |= PLAT_HAPTIC_CONSTANT;
  if (features & SDL_HAPTIC_SPRING) e |= PLAT_HAPTIC_SPRING;
  if (features & SDL_HAPTIC_DAMPER) e |= PLAT_HAPTIC_DAMPER;
  if (features & SDL_HAPTIC_GAIN) e |= PLAT_HAPTIC_GAIN;
  if (features & SDL_HAPTIC_AUTOCENTER) e |= PLAT_HAPTIC_AUTOCENTRE;
  return e;
}

uint32_t sdl_haptic_effects(SDL_Joystick* joystick) {
  if (!Started || !joystick || SDL_JoystickIsHaptic(joystick) != 1) return 0;
  SDL_Haptic* h = SDL_HapticOpenFromJoystick(joystick);
  if (!h) return 0;
  uint32_t e = effects_of(SDL_HapticQuery(h));
  SDL_HapticClose(h);
  return e;
}

uint32_t sdl_haptic_open(char* error, size_t size) {
  sdl_haptic_close();
  SDL_Joystick* joystick = sdl_joystick_handle();
  if (!Started || !joystick) {
    if (error && size) snprintf(error, size, "%s", Started ? "no game controller is open" : "no haptic system");
    return 0;
  }
  if (SDL_JoystickIsHaptic(joystick) != 1) {
    if (error && size) snprintf(error, size, "the device has no force feedback");
    return 0;
  }
  Haptic = SDL_HapticOpenFromJoystick(joystick);
  if (!Haptic) {
    if (error && size) snprintf(error, size, "%s", SDL_GetError());
    return 0;
  }
  Features = SDL_HapticQuery(Haptic);
  // The strength is ours: the device's own gain at full.
  if (Features & SDL_HAPTIC_GAIN) SDL_HapticSetGain(Haptic, 100);
  return effects_of(Features);
}

void sdl_haptic_close() {
  if (!Haptic) return;
  SDL_HapticStopAll(Haptic);
  for (int* id : {&ConstantEffect, &SpringEffect, &DamperEffect}) {
    if (*id >= 0) SDL_HapticDestroyEffect(Haptic, *id);
    *id = -1;
  }
  SDL_HapticClose(Haptic);
  Haptic = nullptr;
  Features = 0;
}

// Uploads the effect the first time, updates it afterwards, and starts it
// once: a start restarts its length from now.
static bool send(int* id, SDL_HapticEffect* effect) {
  if (*id < 0) {
    *id = SDL_HapticNewEffect(Haptic, effect);
    if (*id < 0) return false;
  } else if (SDL_HapticUpdateEffect(Haptic, *id, effect) != 0) {
    return false;
  }
  return SDL_HapticRunEffect(Haptic, *id, 1) == 0;
}

bool sdl_haptic_constant(float level, uint32_t length_ms) {
  if (!Haptic || !(Features & SDL_HAPTIC_CONSTANT)) return false;
  SDL_HapticEffect effect;
  SDL_memset(&effect, 0, sizeof effect);
  effect.type = SDL_HAPTIC_CONSTANT;
  // The wheel's own axis; the sign of the level gives the side.
  effect.constant.direction.type = SDL_HAPTIC_STEERING_AXIS;
  effect.constant.length = length_ms;
  effect.constant.level = Sint16(level * float(FullLevel));
  return send(&ConstantEffect, &effect);
}

// A condition effect (spring or damper) of coefficient 0 ... 1 about the centre.
static bool send_condition(int* id, Uint16 type, float coefficient, uint32_t length_ms) {
  SDL_HapticEffect effect;
  SDL_memset(&effect, 0, sizeof effect);
  effect.type = type;
  effect.condition.direction.type = SDL_HAPTIC_STEERING_AXIS;
  effect.condition.length = length_ms;
  for (int axis = 0; axis < 3; axis++) {
    effect.condition.right_sat[axis] = 0xFFFF;
    effect.condition.left_sat[axis] = 0xFFFF;
    effect.condition.right_coeff[axis] = Sint16(coefficient * float(FullLevel));
    effect.condition.left_coeff[axis] = Sint16(coefficient * float(FullLevel));
  }
  return send(id, &effect);
}

bool sdl_haptic_spring_damper(float spring, float damper, uint32_t length_ms) {
  if (!Haptic) return false;
  bool sent = false;
  if (Features & SDL_HAPTIC_SPRING) sent = send_condition(&SpringEffect, SDL_HAPTIC_SPRING, spring, length_ms);
  if (Features & SDL_HAPTIC_DAMPER) sent = send_condition(&DamperEffect, SDL_HAPTIC_DAMPER, damper, length_ms) || sent;
  return sent;
}

void sdl_haptic_stop() {
  if (Haptic) SDL_HapticStopAll(Haptic);
}

bool sdl_haptic_autocentre(int percent) {
  if (!Haptic || !(Features & SDL_HAPTIC_AUTOCENTER)) return false;
  return SDL_HapticSetAutocenter(Haptic, percent) == 0;
}
