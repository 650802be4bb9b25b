// Inside the platform layer: the stream buffer shared by the audio backends.
// audio_play_out is the device reading the buffer: it copies bytes from the
// play cursor (to out, unless nullptr), writes them to the capture file and
// advances the cursor.
#pragma once
#include <cstddef>
#include <cstdint>

void audio_play_out(uint8_t* out, uint32_t bytes);
bool audio_is_playing();

// The sdl backend's device (platform/sdl/sdl_audio.cpp). While the device is
// locked its callback does not run.
bool plat_sdl_audio_open(char* error, size_t size);
void plat_sdl_audio_close();
void plat_sdl_audio_lock_device();
void plat_sdl_audio_unlock_device();

// The headless backend (platform/headless/headless_audio.cpp): plays out the
// frames that the clock says have been played since the last call.
void plat_headless_audio_start(uint32_t now_ms);
void plat_headless_audio_advance(uint32_t now_ms);
