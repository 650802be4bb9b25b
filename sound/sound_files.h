// The table of loaded sounds: 256 slots filled in load order, each a mono
// sound or a four-channel engine set, read from RIFF wave files of 16-bit
// mono samples at 22,050 frames per second.
#pragma once
#include <cstdint>
#include <vector>

const int32_t MaxSoundSamples = 256;
const int32_t SoundFileRate = 22050;  // frames per second assumed for every sound

// One loaded sound. data holds frames frames of channels interleaved samples,
// then one frame repeating the first (for interpolation at the loop point);
// an engine set holds a second extra frame repeating frame 1, which the
// crossfade reads when it blends channel 3 of the extra frame into channel 0
// of the next.
struct SoundSample {
  std::vector<int16_t> data;
  int32_t frames;    // frames without the extra ones; 0 = empty slot
  int32_t rate;      // always 22,050
  int32_t channels;  // 1: mono; 4: engine set (channels 0 ... 3 = idle, low, mid, high)
};

extern SoundSample SoundSamples[MaxSoundSamples];
extern int32_t SoundSampleCount;  // slots in use, 0 ... 256

// What load_sound makes of a path.
enum SoundKind : int32_t {
  SOUND_ONE_SHOT = 0,    // mono file, played once
  SOUND_LOOPING = 1,     // mono file, short loops repeated to at least 32 KB
  SOUND_ENGINE_SET = 2,  // folder path ending in a backslash: leer, low, mid, high.wav
};

// Loads a sound into the next slot; returns the slot, or -1 when sound is
// disabled, all 256 slots are used or the file(s) cannot be read (a file
// that exists but cannot be used gets a debug line). Files in another format than 16-bit mono
// 22,050 Hz PCM are converted (8-bit, several channels, other rates) or
// refused (compressed, other sample sizes), with a debug line saying which.
int32_t load_sound(const char* path, int32_t kind);

// Frees every slot; the count goes back to 0 (slots are reused from 0).
void free_sound_samples();
