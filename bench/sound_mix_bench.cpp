// The mixer: one second of output (48,000 frames) from 32 playing positional
// voices, mixed in blocks of 480 frames (a 100 Hz frame rate) with every
// voice moving, so each block also runs the parameter update of all 32.
// The time per iteration is the share of one core: 10 ms = 1 %.
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "sound/mixer.h"
#include "sound/sound_files.h"
#include "sound/voices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void put16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char((v >> 8) & 0xFF));
}
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A looping mono file of n frames of a 220 Hz tone with some noise.
std::string tone_file(int n) {
  std::string s = "RIFF";
  put32(&s, uint32_t(36 + 2 * n));
  s += "WAVEfmt ";
  put32(&s, 16);
  put16(&s, 1);
  put16(&s, 1);
  put32(&s, 22050);
  put32(&s, 44100);
  put16(&s, 2);
  put16(&s, 16);
  s += "data";
  put32(&s, uint32_t(2 * n));
  uint32_t x = 1;
  for (int i = 0; i < n; i++) {
    x = x * 1664525u + 1013904223u;
    double v = 9000 * std::sin(2 * M_PI * 220 * i / 22050.0) + double(int32_t(x) >> 20);
    put16(&s, uint32_t(int16_t(v)));
  }
  return s;
}

void BM_Mix32PositionalVoicesOneSecond(benchmark::State& state) {
  plat_set_backend(PLAT_BACKEND_HEADLESS);
  plat_clock_set_virtual(true);
  SoundEnabled = true;
  if (!sound_init()) {
    state.SkipWithError("no sound");
    return;
  }
  std::string path = (std::filesystem::temp_directory_path() / "dt_mix_bench.wav").string();
  FILE* f = fopen(path.c_str(), "wb");
  std::string bytes = tone_file(22050);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  int32_t slot = load_sound(path.c_str(), SOUND_LOOPING);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  set_listener(0, 0, 0, identity);
  for (int i = 0; i < MaxVoices; i++) {
    int32_t v = voice_start(slot, 1, VOICE_POSITIONAL);
    voice_set_volume(v, 0.8f);
    voice_set_ref_distance(v, 10);
    voice_set_pitch(v, 0.8f + 0.02f * float(i));
  }
  sound_frame();
  float t = 0;
  for (auto _ : state) {
    for (int block = 0; block < 100; block++) {
      t += 0.01f;
      for (int i = 0; i < MaxVoices; i++)
        voice_set_position(i, 20 * std::cos(t + float(i)), 1, 20 * std::sin(t * 0.7f + float(i)));
      plat_clock_advance(10);
      sound_frame();
    }
  }
  int active = 0;
  for (const Voice& v : Voices) active += v.active && !v.muted;
  state.counters["voices"] = active;
  sound_free_all();
  sound_release();
  std::filesystem::remove(path);
}
BENCHMARK(BM_Mix32PositionalVoicesOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
