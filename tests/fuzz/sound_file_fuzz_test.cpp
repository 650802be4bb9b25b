// Robustness of the sound file reader: seeded random mutations of valid wave
// files (one-shot, looping and the four files of an engine set) load or fail
// without a crash or a sanitizer report, and whatever loads plays through
// every voice mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "sound/mixer.h"
#include "sound/sound_files.h"
#include "sound/voices.h"
#include "support/mutate.h"
#include "support/temp_dir.h"

namespace {

void put(std::string* s, uint32_t v, int bytes) {
  for (int b = 0; b < bytes; b++) s->push_back(char((v >> (8 * b)) & 0xFF));
}

// A canonical 16-bit mono wave file with an extra chunk before the data.
std::string valid_wave(int frames, uint32_t seed) {
  std::string s = "RIFF";
  put(&s, uint32_t(36 + 12 + 2 * frames), 4);
  s += "WAVEfmt ";
  put(&s, 16, 4);
  put(&s, 1, 2);
  put(&s, 1, 2);
  put(&s, 22050, 4);
  put(&s, 44100, 4);
  put(&s, 2, 2);
  put(&s, 16, 2);
  s += "LIST";
  put(&s, 4, 4);
  s += "INFO";
  s += "data";
  put(&s, uint32_t(2 * frames), 4);
  for (int i = 0; i < frames; i++) put(&s, seed * 2654435761u + uint32_t(i) * 40503u, 2);
  return s;
}

TEST(SoundFileFuzz, MutatedWaveFilesNeverCrash) {
  TempWorkDir work;
  plat_set_backend(PLAT_BACKEND_HEADLESS);
  plat_clock_set_virtual(true);
  SoundEnabled = true;
  ASSERT_TRUE(sound_init());
  Mutator m(fuzz_seed(20261213));
  const char* set[4] = {"Set/leer.wav", "Set/low.wav", "Set/mid.wav", "Set/high.wav"};
  int loaded = 0;
  for (int round = 0, rounds = fuzz_rounds(600); round < rounds; round++) {
    SCOPED_TRACE(round);
    std::string one = m.mutate(valid_wave(1 + int(m.below(3000)), uint32_t(round)));
    work.dir.write("one.wav", one);
    for (int c = 0; c < 4; c++)
      work.dir.write(set[c], m.below(3) ? valid_wave(1 + int(m.below(500)), uint32_t(c)) : m.mutate(valid_wave(300, uint32_t(c))));
    int32_t slots[3] = {load_sound("one.wav", SOUND_ONE_SHOT), load_sound("one.wav", SOUND_LOOPING),
                        load_sound("Set\\", SOUND_ENGINE_SET)};
    for (int32_t slot : slots) {
      if (slot < 0) continue;
      loaded++;
      const SoundSample& s = SoundSamples[slot];
      ASSERT_GT(s.frames, 0);
      ASSERT_GE(s.data.size(), size_t(s.frames + 1) * size_t(s.channels));
      for (int32_t mode : {VOICE_PLAIN, VOICE_POSITIONAL, VOICE_CROSSFADE}) {
        int32_t v = voice_start(slot, int32_t(m.below(2)), mode);
        voice_set_volume(v, 1.0f);
        voice_set_pitch(v, 0.1f + float(m.below(80)) * 0.1f);
        voice_set_crossfade(v, float(m.below(13)) * 0.25f);
        voice_set_position(v, float(m.below(100)) - 50, 0, float(m.below(100)) - 50);
      }
    }
    plat_clock_advance(1 + m.below(30));
    sound_frame();
    plat_clock_advance(1 + m.below(30));
    sound_frame();
    sound_free_all();
    sound_session_start();
  }
  EXPECT_GT(loaded, 100) << "most mutations still load";
  sound_release();
}

}  // namespace
