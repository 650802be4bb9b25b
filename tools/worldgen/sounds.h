// Synthesised sounds of the world, as the sound files the mixer reads: RIFF
// wave, 16-bit signed mono, 22,050 frames per second (the rate the mixer
// assumes for every file). Looping sounds hold a whole number of periods, so
// their loop point is seamless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

const int SoundRate = 22050;

// The canonical 44-byte header followed by the samples (-1 ... 1, clipped).
std::string wav_bytes(const std::vector<float>& samples);

// Lane-departure warning: a beep of half a second's period, looping.
std::vector<float> synth_warning();
// Tyre squeal, looping; the mixer plays it at twice its recorded pitch.
std::vector<float> synth_skid();
// Crash one-shots: heavy selects the hard impacts (bum4, bum5, bum6), the
// seed the variant.
std::vector<float> synth_crash(bool heavy, uint32_t seed);

// How an engine sounds; one per car.
struct EngineVoice {
  uint32_t seed;
  double body_hz;      // main exhaust resonance at idle, Hz as heard
  double roughness;    // firing-to-firing unevenness, 0 ... 0.5
  double brightness;   // weight of the upper resonances at high speed, 0 ... 1
};
// One channel of the four-sample engine set (0 idle, 1 low, 2 mid, 3 high
// engine speed). The mixer plays every channel at pitch rpm x 0.0025, so each
// is recorded as the engine would sound at 400 rpm; the four share length
// and firing positions, so crossfading between them stays in phase.
std::vector<float> synth_engine_channel(const EngineVoice& voice, int channel);
// A single looping engine sample recorded at rpm (the car file's Sound0).
std::vector<float> synth_engine_single(const EngineVoice& voice, double rpm);

}  // namespace worldgen
