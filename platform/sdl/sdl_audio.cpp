// The sdl backend's sound device: SDL audio at 48 kHz, 16-bit stereo, whose
// callback plays the stream buffer from its cursor (silence while stopped).
#include "platform/audio_internal.h"
#include "platform/plat_audio.h"
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static SDL_AudioDeviceID Device = 0;

// Runs on SDL's audio thread with the device lock held.
static void fill_stream(void*, Uint8* stream, int len) {
  if (len <= 0) return;
  if (audio_is_playing())
    audio_play_out(stream, uint32_t(len));
  else
    memset(stream, 0, size_t(len));
}

bool sdl_audio_open(char* error, size_t size) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    snprintf(error, size, "%s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = PlatAudioRate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;  // about 11 ms per callback: the cursor moves in small steps
  want.callback = fill_stream;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the hardware takes.
  Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (Device == 0) {
    snprintf(error, size, "%s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(Device, 0);
  return true;
}

void sdl_audio_close() {
  if (Device == 0) return;
  SDL_CloseAudioDevice(Device);
  Device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sdl_audio_lock_device() {
  if (Device) SDL_LockAudioDevice(Device);
}

void sdl_audio_unlock_device() {
  if (Device) SDL_UnlockAudioDevice(Device);
}
