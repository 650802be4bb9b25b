// Inside the platform layer: the stream buffer shared by the audio backends.
// audio_play_out is the device reading the buffer: it copies bytes from the
// play cursor (to out, unless nullptr), writes them to the capture file and
// advances the cursor.
#pragma once
#include <cstddef>
#include <cstdint>

void audio_play_out(uint8_t* out, uint32_t bytes);
bool audio_is_playing();
