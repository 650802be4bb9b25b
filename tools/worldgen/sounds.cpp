// Sound synthesis: beeps, band-limited noise, firing pulses and impacts, all
// from the seeded generator so the files are the same on every run.
#include "tools/worldgen/sounds.h"

#include <algorithm>
#include <cmath>

#include "tools/worldgen/noise.h"
#include "tools/worldgen/output.h"

namespace worldgen {

std::string wav_bytes(const std::vector<float>& samples) {
  uint32_t data = uint32_t(samples.size() * 2);
  ByteWriter w;
  w.s = "RIFF";
  w.u32(36 + data);
  w.s += "WAVEfmt ";
  w.u32(16);
  w.u16(1);  // PCM
  w.u16(1);  // mono
  w.u32(SoundRate);
  w.u32(SoundRate * 2);
  w.u16(2);   // block align
  w.u16(16);  // bits
  w.s += "data";
  w.u32(data);
  for (float f : samples) {
    double v = std::round(double(f) * 32767.0);
    w.i16(int16_t(std::clamp(v, -32768.0, 32767.0)));
  }
  return w.s;
}

// Scales so the largest magnitude is peak.
static void normalise(std::vector<float>* s, double peak) {
  double m = 0;
  for (float f : *s) m = std::max(m, double(std::fabs(f)));
  if (m > 0)
    for (float& f : *s) f = float(f * peak / m);
}

std::vector<float> synth_warning() {
  // 0.25 s of an 880 Hz tone with a 5 % fifth above, then 0.25 s of silence;
  // soft 8 ms edges keep the loop free of clicks.
  int n = SoundRate / 2, on = SoundRate / 4, edge = SoundRate * 8 / 1000;
  std::vector<float> s(size_t(n), 0.0f);
  for (int i = 0; i < on; i++) {
    double t = double(i) / SoundRate;
    double env = std::min({1.0, double(i) / edge, double(on - 1 - i) / edge});
    s[size_t(i)] = float(env * (std::sin(2 * M_PI * 880 * t) + 0.05 * std::sin(2 * M_PI * 1320 * t)));
  }
  normalise(&s, 0.7);
  return s;
}

std::vector<float> synth_skid() {
  // One second: partials on whole hertz (so the second loops) in a band
  // around 650 Hz with random phases, slowly swelling, and a little hiss.
  int n = SoundRate;
  std::vector<float> s(size_t(n), 0.0f);
  Rng rng(0x5C1D);
  for (int f = 480; f <= 860; f++) {
    double x = (f - 650) / 90.0;
    double a = std::exp(-x * x) * rng.range(0.3, 1.0);
    double ph = rng.range(0, 2 * M_PI);
    for (int i = 0; i < n; i++) s[size_t(i)] += float(a * std::sin(2 * M_PI * f * i / n + ph));
  }
  for (int f = 1800; f <= 3200; f += 7) {
    double a = 0.05 * rng.uniform(), ph = rng.range(0, 2 * M_PI);
    for (int i = 0; i < n; i++) s[size_t(i)] += float(a * std::sin(2 * M_PI * f * i / n + ph));
  }
  normalise(&s, 0.6);
  return s;
}

// One-pole low-pass over a buffer, coefficient for cut-off hz.
static void low_pass(std::vector<float>* s, double hz) {
  double k = 1 - std::exp(-2 * M_PI * hz / SoundRate), y = 0;
  for (float& f : *s) {
    y += k * (f - y);
    f = float(y);
  }
}

std::vector<float> synth_crash(bool heavy, uint32_t seed) {
  Rng rng(0xC4A5ull + seed * 7919ull);
  double len = heavy ? 1.4 : 0.7;
  int n = int(len * SoundRate);
  std::vector<float> s(size_t(n), 0.0f);
  // Body thump: a falling sine.
  double f0 = heavy ? 95 : 140, phase = 0;
  for (int i = 0; i < n; i++) {
    double t = double(i) / SoundRate;
    double f = f0 * (0.45 + 0.55 * std::exp(-t * 12));
    phase += 2 * M_PI * f / SoundRate;
    s[size_t(i)] += float((heavy ? 1.0 : 0.7) * std::exp(-t * (heavy ? 9 : 16)) * std::sin(phase));
  }
  // Crunch: low-passed noise with a fast attack.
  std::vector<float> noise(static_cast<size_t>(n), 0.0f);
  for (int i = 0; i < n; i++) {
    double t = double(i) / SoundRate;
    noise[size_t(i)] = float(rng.range(-1, 1) * std::exp(-t * (heavy ? 5 : 11)));
  }
  low_pass(&noise, heavy ? 2500 : 1800);
  for (int i = 0; i < n; i++) s[size_t(i)] += 1.6f * noise[size_t(i)];
  // Sheet metal: inharmonic partials ringing out.
  int partials = heavy ? 9 : 5;
  for (int p = 0; p < partials; p++) {
    double f = rng.range(280, heavy ? 3200 : 2200), decay = rng.range(4, 14), a = rng.range(0.08, 0.3);
    double ph = rng.range(0, 2 * M_PI), start = rng.range(0, heavy ? 0.08 : 0.03);
    for (int i = int(start * SoundRate); i < n; i++) {
      double t = double(i) / SoundRate - start;
      s[size_t(i)] += float(a * std::exp(-t * decay) * std::sin(2 * M_PI * f * t + ph));
    }
  }
  // Debris: short clicks scattered over the first half second.
  int clicks = heavy ? 40 : 12;
  for (int c = 0; c < clicks; c++) {
    int at = int(rng.range(0.02, heavy ? 0.7 : 0.35) * SoundRate);
    double f = rng.range(1500, heavy ? 6000 : 4000), a = rng.range(0.05, 0.2);
    for (int i = 0; i < 200 && at + i < n; i++)
      s[size_t(at + i)] += float(a * std::exp(-i / 40.0) * std::sin(2 * M_PI * f * i / SoundRate));
  }
  normalise(&s, heavy ? 0.95 : 0.8);
  return s;
}

// Firing pulses, laid out circularly over a loop of n frames: count pulses at
// equal spacing, each a sum of damped resonances (frequencies in Hz of the
// recording) with a burst of noise. Amplitudes vary from firing to firing.
struct Resonance {
  double hz, decay, gain;  // decay: 1/s
};
static std::vector<float> firing_loop(int n, int count, const std::vector<Resonance>& res, double noise_gain,
                                      double noise_hz, double roughness, Rng* rng) {
  std::vector<float> s(size_t(n), 0.0f);
  double spacing = double(n) / count;
  // One pulse lasts at most three firing spacings.
  int span = int(spacing * 3);
  for (int k = 0; k < count; k++) {
    double amp = 1 + roughness * rng->range(-1, 1);
    // Half a spacing in, so the loop point falls between two firings.
    double start = (k + 0.5) * spacing;
    std::vector<double> ph;
    for (size_t r = 0; r < res.size(); r++) ph.push_back(rng->range(-0.3, 0.3));
    double y = 0, lp = 1 - std::exp(-2 * M_PI * noise_hz / SoundRate);
    for (int i = 0; i < span; i++) {
      double t = (i + (std::ceil(start) - start)) / SoundRate;
      double v = 0;
      for (size_t r = 0; r < res.size(); r++)
        v += res[r].gain * std::exp(-t * res[r].decay) * std::sin(2 * M_PI * res[r].hz * t + ph[r]);
      y += lp * (rng->range(-1, 1) - y);
      v += noise_gain * y * std::exp(-t * res[0].decay * 0.7);
      size_t at = size_t((int64_t(std::ceil(start)) + i) % n);
      s[at] += float(amp * v);
    }
  }
  // Remove the mean so the loop carries no offset.
  double mean = 0;
  for (float f : s) mean += f;
  mean /= n;
  for (float& f : s) f = float(f - mean);
  return s;
}

std::vector<float> synth_engine_channel(const EngineVoice& v, int channel) {
  // The engine speeds the four channels stand for, and their loudness.
  static const double rpm[4] = {800, 1500, 4000, 6000};
  static const double level[4] = {0.45, 0.6, 0.8, 0.9};
  int c = std::clamp(channel, 0, 3);
  // 16 firings of a four-cylinder four-stroke engine at 400 rpm (13.33 per
  // second): 26,460 frames.
  const int firings = 16, n = 26460;
  double pitch = rpm[c] * 0.0025;  // how much faster than recorded it plays
  double load = c / 3.0;
  // Resonances as heard, scaled down by the pitch the mixer applies.
  std::vector<Resonance> res = {
      {v.body_hz * (1 + 0.6 * load) / pitch, 55 * (1 + load) / pitch, 1.0},
      {v.body_hz * 3.1 * (1 + 0.4 * load) / pitch, 110 * (1 + load) / pitch, 0.35 + 0.4 * v.brightness * load},
      {v.body_hz * 9.5 / pitch, 260 / pitch, 0.08 + 0.3 * v.brightness * load},
  };
  Rng rng(uint64_t(v.seed) * 31 + uint64_t(c));
  std::vector<float> s = firing_loop(n, firings, res, 0.15 + 0.5 * load, 3000 / pitch, v.roughness, &rng);
  normalise(&s, level[c]);
  return s;
}

std::vector<float> synth_engine_single(const EngineVoice& v, double rpm) {
  // Firings per second at rpm; the loop holds a whole number of them.
  double rate = rpm / 30.0;
  int count = std::max(2, int(std::round(rate * 1.2)));
  int n = int(std::round(count * SoundRate / rate));
  double load = std::clamp((rpm - 800) / 5200, 0.0, 1.0);
  std::vector<Resonance> res = {
      {v.body_hz * (1 + 0.6 * load), 55 * (1 + load), 1.0},
      {v.body_hz * 3.1 * (1 + 0.4 * load), 110 * (1 + load), 0.35 + 0.4 * v.brightness * load},
      {v.body_hz * 9.5, 260, 0.08 + 0.3 * v.brightness * load},
  };
  Rng rng(uint64_t(v.seed) * 31 + 7);
  std::vector<float> s = firing_loop(n, count, res, 0.15 + 0.5 * load, 3000, v.roughness, &rng);
  normalise(&s, 0.7);
  return s;
}

}  // namespace worldgen
