// The headless backend's sound device: the play cursor moves with the
// millisecond clock, 48 frames per ms, from the moment playback starts.
#include "platform/audio_internal.h"
#include "platform/headless/headless_backend.h"
#include "platform/plat_audio.h"
#include "platform/plat_os.h"

static uint32_t LastMs = 0;

void headless_audio_start(uint32_t now_ms) { LastMs = now_ms; }

static void advance(uint32_t now_ms) {
  uint32_t d = now_ms - LastMs;  // modulo 2^32
  LastMs = now_ms;
  if (!audio_is_playing() || d == 0) return;
  uint64_t bytes = uint64_t(d) * uint64_t(PlatAudioRate / 1000) * PlatAudioFrameBytes;
  // Played in pieces: the device reads the loop over and over while nobody refills it.
  while (bytes > 0) {
    uint32_t piece = bytes > PlatAudioBufferBytes ? PlatAudioBufferBytes : uint32_t(bytes);
    audio_play_out(nullptr, piece);
    bytes -= piece;
  }
}

void headless_audio_catch_up() {
  if (audio_is_playing()) advance(plat_tick_ms());
}
