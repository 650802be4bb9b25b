// The 32 voices that play loaded sounds, the listener, the voice operations,
// and the per-voice parameter update: distance gain, the azimuth/elevation
// pan law and the per-ear propagation delays that also give the Doppler
// effect. Positions are metres; volumes 1.0 = full scale; inside a voice,
// volumes are integers with 4096 = 1.0 and positions and delays are in 1/4096
// source frames.
#pragma once
#include <cstdint>

const int32_t MaxVoices = 32;
const float NaturalPitch = 0.459375f;  // 22,050 / 48,000 source frames per output frame
const float SpeedOfSound = 344.0f;     // m/s
const float HalfEarDistance = 0.5f;    // m
const int64_t MaxDelay = 903168000;    // 10 s of 22,050 Hz frames, in 1/4096 frames

enum VoiceMode : int32_t {
  VOICE_PLAIN = 1,       // stereo volumes, no position
  VOICE_POSITIONAL = 2,  // mono source placed in space
  VOICE_CROSSFADE = 5,   // positional, blending the four channels of an engine set
};

// What changed in a voice since its last parameter update.
enum VoiceChange : int32_t {
  VOICE_UNCHANGED = 0,
  VOICE_CHANGED = 1,  // parameters changed: the targets are recomputed
  VOICE_RESTART = 2,  // (re)started or unmuted: the update also snaps current to target
};

// Target fields come from the parameter update; the matching current fields
// are what the mixer uses, ramped toward the targets across one mix block.
// Positions and delays are 64-bit so that long sounds and long delays cannot
// overflow; their values are those of 32-bit fixed point.
struct Voice {
  int32_t active;  // 1 while the voice plays
  int32_t muted;   // 1 while culled: not mixed, position frozen
  int32_t dirty;   // VoiceChange: what the next parameter update has to do
  int32_t mode;    // VoiceMode
  int32_t loop;    // non-zero: the sample repeats
  const int16_t* data;
  int32_t frames;
  int32_t rate;
  int32_t channels;  // 1 mono, 4 engine set (stride of data)
  int64_t pos;       // play position, 1/4096 frames
  int32_t step_target, step;      // source frames per output frame x 4096
  int32_t xfade_target, xfade;    // crossfade position, channel x 4096
  int32_t vol_l_target, vol_l, vol_r_target, vol_r;  // 4096 = full
  int64_t delay_l_target, delay_l, delay_r_target, delay_r;  // ear delays, 1/4096 frames
  float position[3];   // source, m
  float volume;        // set by the owner, 1.0 = full
  float pitch;         // source frames per output frame (NaturalPitch = recorded pitch)
  float ref_distance;  // m at which the gain is halved (positional modes)
  float prev_dist_l, prev_dist_r;  // ear distances of the previous update, m
};

struct ListenerState {
  float position[3];  // m
  float orient[9];    // rows one after another; columns: right, up, forward
};

extern Voice Voices[MaxVoices];
extern ListenerState Listener;

// Every operation does nothing (those with a result return -1) while sound
// is disabled; voice operations ignore voice numbers outside 0 ... 31.
// Takes the lowest free voice for slot; -1 when the slot is out of range or
// empty, or every voice is busy. The voice is silent until its volume is set.
int32_t voice_start(int32_t slot, int32_t loop, int32_t mode);
int32_t voice_start_with_volume(int32_t slot, int32_t loop, int32_t mode, float volume);
void voice_stop(int32_t voice);
void voice_set_ref_distance(int32_t voice, float metres);
void voice_set_volume(int32_t voice, float volume);
// factor 1.0 = recorded pitch.
void voice_set_pitch(int32_t voice, float factor);
// x = channel position 0 ... 3 of an engine set.
void voice_set_crossfade(int32_t voice, float x);
void voice_set_mode(int32_t voice, int32_t mode);
void voice_set_position(int32_t voice, float x, float y, float z);
// Sets every current value (step, crossfade, ear volumes, ear delays) to its
// target at once, without a ramp.
void voice_snap_to_targets(Voice* v);
void set_listener(float x, float y, float z, const float orient[9]);

// Clears every voice and the listener.
void reset_voices();
// The parameter update of every active voice that changed (in voice order).
void update_voices();
