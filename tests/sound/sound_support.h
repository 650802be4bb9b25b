// Sound test fixtures: wave files made by the test, the headless sound output
// on the virtual clock in a temporary working directory, a capture of the
// debug output, and reading back what the mixer wrote into the stream buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "sound/mixer.h"
#include "sound/sound_files.h"
#include "sound/voices.h"
#include "support/temp_dir.h"

inline void put16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char((v >> 8) & 0xFF));
}
inline void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

struct WaveSpec {
  uint16_t tag = 1, channels = 1, bits = 16;
  uint32_t rate = 22050;
  std::string extra_chunk;  // a whole chunk (id, length, body) put before "data"
  int64_t data_length = -1; // the length written in the data chunk; -1 = the true one
};

// A canonical wave file around raw sample bytes.
inline std::string wave_bytes(const std::string& samples, const WaveSpec& spec = WaveSpec{}) {
  std::string s = "RIFF";
  put32(&s, uint32_t(36 + spec.extra_chunk.size() + samples.size()));
  s += "WAVEfmt ";
  put32(&s, 16);
  put16(&s, spec.tag);
  put16(&s, spec.channels);
  put32(&s, spec.rate);
  put32(&s, spec.rate * spec.channels * spec.bits / 8);
  put16(&s, spec.channels * spec.bits / 8);
  put16(&s, spec.bits);
  s += spec.extra_chunk;
  s += "data";
  put32(&s, spec.data_length >= 0 ? uint32_t(spec.data_length) : uint32_t(samples.size()));
  return s + samples;
}

inline std::string pcm16(const std::vector<int16_t>& v) {
  std::string s;
  for (int16_t x : v) put16(&s, uint16_t(x));
  return s;
}

// Samples 0 ... n - 1 of a fixed pseudo-random sequence, full range.
inline std::vector<int16_t> noise_samples(size_t n, uint32_t seed) {
  std::vector<int16_t> v(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; i++) {
    x = x * 1664525u + 1013904223u;
    v[i] = int16_t(x >> 16);
  }
  return v;
}

// Collects the debug output while alive (through the debug log file).
struct SoundDebugCapture {
  TempDir dir;
  std::string file;
  SoundDebugCapture() : file(dir.file("debug.txt")) { setenv("DRIVETEST_DEBUG_LOG", file.c_str(), 1); }
  ~SoundDebugCapture() { unsetenv("DRIVETEST_DEBUG_LOG"); }
  std::string text() const { return read_file_bytes(file); }
};

// Headless sound output on the virtual clock (cursor at 0, playing), in a
// fresh working directory where the test writes its sound files.
struct SoundTest : ::testing::Test {
  TempWorkDir work;
  void SetUp() override {
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    plat_clock_set_virtual(true);
    SoundEnabled = true;
    ASSERT_TRUE(sound_init());
  }
  void TearDown() override {
    sound_free_all();
    sound_release();
  }
  // Writes a file below the working directory and returns its data path.
  std::string write(const std::string& rel, const std::string& bytes) {
    work.dir.write(rel, bytes);
    return rel;
  }
  int32_t load_samples(const std::string& rel, const std::vector<int16_t>& v, int32_t kind) {
    return load_sound(write(rel, wave_bytes(pcm16(v))).c_str(), kind);
  }
  // Advances the clock by ms (48 frames each) and runs one sound frame.
  void frame_after(uint32_t ms) {
    plat_clock_advance(ms);
    sound_frame();
  }
};

// n stereo frames of the stream buffer from frame `from` on (wrapping).
inline std::vector<int16_t> stream_frames(int32_t from, int32_t n) {
  std::vector<int16_t> out;
  PlatAudioRegion r[2];
  if (!plat_audio_lock(uint32_t(from) * 4, uint32_t(n) * 4, r)) return out;
  for (const PlatAudioRegion& region : r)
    for (uint32_t b = 0; b + 1 < region.bytes; b += 2)
      out.push_back(int16_t(uint16_t(region.data[b] | region.data[b + 1] << 8)));
  plat_audio_unlock();
  return out;
}
