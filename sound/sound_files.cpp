// Reading sound files: the walk to the data chunk, the format check with its
// conversions, the repetition of short loops, the four-file engine set with
// its resampling to one length, and the slot table.
#include "sound/sound_files.h"

#include "common/binary_reader.h"
#include "common/services.h"
#include "platform/plat_files.h"
#include "sound/mixer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

SoundSample SoundSamples[MaxSoundSamples];
int32_t SoundSampleCount = 0;

namespace {

// A short loop is repeated until the sample holds at least this many bytes,
// so the loop point comes round rarely.
const uint32_t MinLoopBytes = 32768;
// Sample rates accepted for conversion, frames per second.
const uint32_t MinFileRate = 4000, MaxFileRate = 192000;

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) fclose(f);
  }
};

void refuse(const char* path, const char* reason) { debug_printf("Sound \"%s\": %s\n", path, reason); }

// The format chunk of a canonical header (bytes 12 ... 35), when there is one.
struct WaveFormat {
  bool known;
  uint16_t tag, channels, bits;
  uint32_t rate;
};

WaveFormat header_format(const uint8_t h[44]) {
  WaveFormat f = {};
  if (memcmp(h, "RIFF", 4) != 0 || memcmp(h + 8, "WAVE", 4) != 0 || memcmp(h + 12, "fmt ", 4) != 0) return f;
  f.known = true;
  f.tag = get_u16(h + 20);
  f.channels = get_u16(h + 22);
  f.rate = get_u32(h + 24);
  f.bits = get_u16(h + 34);
  return f;
}

// Samples of one frame of the file as one 16-bit mono sample: 8-bit samples
// are unsigned around 128; channels are averaged.
int16_t mono_sample(const uint8_t* frame, const WaveFormat& f) {
  int32_t sum = 0;
  for (int c = 0; c < f.channels; c++) {
    if (f.bits == 8)
      sum += (int32_t(frame[c]) - 128) * 256;
    else
      sum += get_i16(frame + 2 * c);
  }
  return int16_t(sum / int32_t(f.channels));
}

// Linear interpolation from rate to the mixer's 22,050 frames per second.
std::vector<int16_t> resample_to_file_rate(const std::vector<int16_t>& in, uint32_t rate) {
  size_t n = size_t(uint64_t(in.size()) * SoundFileRate / rate);
  if (n == 0) n = 1;
  std::vector<int16_t> out(n);
  for (size_t j = 0; j < n; j++) {
    double x = double(j) * rate / SoundFileRate;
    size_t k = size_t(x);
    if (k >= in.size() - 1) {
      out[j] = in.back();
      continue;
    }
    double t = x - double(k);
    out[j] = int16_t(std::lround(in[k] + (in[k + 1] - in[k]) * t));
  }
  return out;
}

// Reads the samples of one file as 16-bit mono 22,050 Hz frames (at least
// one). The first chunk after the canonical 44-byte header starts at byte 36;
// chunks are skipped until "data" (no pad byte after odd lengths).
bool read_wave(const char* path, std::vector<int16_t>* frames, bool* missing) {
  FileCloser file{plat_fopen(path, "rb")};
  *missing = !file.f;
  if (!file.f) return false;
  int64_t size = plat_file_size(path);
  uint8_t h[44];
  if (fread(h, 1, sizeof h, file.f) != sizeof h) {
    refuse(path, "shorter than a wave header");
    return false;
  }
  WaveFormat format = header_format(h);
  uint8_t chunk[8];
  memcpy(chunk, h + 36, 8);
  int64_t at = 44;  // file offset after the chunk header in hand
  while (memcmp(chunk, "data", 4) != 0) {
    at += int64_t(get_u32(chunk + 4));
    if (size >= 0 && at + 8 > size) {
      refuse(path, "no data chunk");
      return false;
    }
    if (fseek(file.f, long(at), SEEK_SET) != 0 || fread(chunk, 1, 8, file.f) != 8) {
      refuse(path, "no data chunk");
      return false;
    }
    at += 8;
  }
  uint32_t n = get_u32(chunk + 4);
  if (size >= 0 && int64_t(n) > size - at) {
    refuse(path, "data chunk longer than the file");
    return false;
  }

  WaveFormat f = format;
  if (!f.known) f = WaveFormat{true, 1, 1, 16, uint32_t(SoundFileRate)};  // played as it stands
  if (f.tag != 1 && f.tag != 0xFFFE) {
    refuse(path, "not PCM samples");
    return false;
  }
  if ((f.bits != 8 && f.bits != 16) || f.channels < 1 || f.channels > 8 || f.rate < MinFileRate ||
      f.rate > MaxFileRate) {
    char why[96];
    snprintf(why, sizeof why, "%u-bit, %u channel(s), %u Hz cannot be played", unsigned(f.bits),
             unsigned(f.channels), unsigned(f.rate));
    refuse(path, why);
    return false;
  }
  uint32_t frame_bytes = uint32_t(f.channels) * f.bits / 8;
  uint32_t count = n / frame_bytes;  // a partial last frame is dropped
  if (count == 0) {
    refuse(path, "no samples");
    return false;
  }
  std::vector<uint8_t> raw(size_t(count) * frame_bytes);
  if (fread(raw.data(), 1, raw.size(), file.f) != raw.size()) {
    refuse(path, "data chunk longer than the file");
    return false;
  }
  frames->resize(count);
  for (uint32_t i = 0; i < count; i++) (*frames)[i] = mono_sample(&raw[size_t(i) * frame_bytes], f);
  if (f.rate != uint32_t(SoundFileRate)) *frames = resample_to_file_rate(*frames, f.rate);
  if (f.bits != 16 || f.channels != 1 || f.rate != uint32_t(SoundFileRate)) {
    debug_printf("Sound \"%s\": %u-bit, %u channel(s), %u Hz, converted to 16-bit mono %i Hz\n", path,
                 unsigned(f.bits), unsigned(f.channels), unsigned(f.rate), int(SoundFileRate));
  }
  return true;
}

// A file that exists but cannot be used; a missing one only leaves its sound out.
void failed(const char* path) { debug_printf("Loading \"%s\" failed !\n", path); }

// A one-shot or looping mono sound: loops shorter than 32 KB are repeated to
// copies = 32768 / bytes + 1 copies.
bool load_mono(const char* path, bool looping, SoundSample* out, bool* missing) {
  std::vector<int16_t> src;
  if (!read_wave(path, &src, missing)) return false;
  uint32_t bytes = uint32_t(src.size()) * 2;
  uint32_t copies = looping ? MinLoopBytes / bytes + 1 : 1;
  size_t frames = src.size() * copies;
  out->data.resize(frames + 1);
  for (uint32_t c = 0; c < copies; c++) memcpy(&out->data[c * src.size()], src.data(), src.size() * 2);
  out->data[frames] = src[0];
  out->frames = int32_t(frames);
  out->channels = 1;
  return true;
}

// The four files of an engine set as channels 0 ... 3 of one sample whose
// length is the first file's. Each file is stretched to that length with an
// 8-bit interpolation weight from a 24-bit fraction accumulator.
bool load_engine_set(const char* folder, SoundSample* out) {
  static const char* const names[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  std::vector<int16_t> src[4];
  for (int c = 0; c < 4; c++) {
    std::string path = std::string(folder) + names[c];
    bool missing = false;
    if (!read_wave(path.c_str(), &src[c], &missing)) {
      if (!missing) failed(path.c_str());
      return false;
    }
  }
  size_t frames = src[0].size();
  // Two extra frames: frame "frames" repeats frame 0, the next one frame 1.
  out->data.assign((frames + 2) * 4, 0);
  for (int c = 0; c < 4; c++) {
    std::vector<int16_t>& s = src[c];
    size_t m = s.size();
    s.push_back(s[0]);
    double ratio = double(m) / double(frames);
    uint32_t whole = uint32_t(std::floor(ratio));
    uint32_t frac = uint32_t((ratio - whole) * 16777216.0);
    uint32_t e = 0;
    size_t k = 0;
    for (size_t j = 0; j < frames; j++) {
      size_t k0 = k < m ? k : m - 1;  // never reached past m - 1; kept as a guard
      int32_t w = int32_t(e >> 16);
      out->data[j * 4 + size_t(c)] = int16_t((int32_t(s[k0 + 1]) * w + (256 - w) * int32_t(s[k0])) >> 8);
      e += frac;
      k += whole + (e >> 24);
      e &= 0xFFFFFF;
    }
    out->data[frames * 4 + size_t(c)] = out->data[size_t(c)];
    out->data[(frames + 1) * 4 + size_t(c)] = out->data[(frames > 1 ? 4 : 0) + size_t(c)];
  }
  out->frames = int32_t(frames);
  out->channels = 4;
  return true;
}

}  // namespace

int32_t load_sound(const char* path, int32_t kind) {
  if (!SoundEnabled || SoundSampleCount >= MaxSoundSamples || !path) return -1;
  SoundSample s = {};
  bool ok = false;
  if (kind == SOUND_ENGINE_SET) {
    ok = load_engine_set(path, &s);
  } else {
    bool missing = false;
    ok = load_mono(path, kind == SOUND_LOOPING, &s, &missing);
    if (!ok && !missing) failed(path);
  }
  if (!ok) return -1;
  s.rate = SoundFileRate;
  int32_t slot = SoundSampleCount++;
  SoundSamples[slot] = std::move(s);
  return slot;
}

void free_sound_samples() {
  for (SoundSample& s : SoundSamples) s = SoundSample{};
  SoundSampleCount = 0;
}
