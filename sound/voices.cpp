// The voices and the listener: voice operations and the parameter update that
// turns a voice's position, volume and pitch into ear volumes, ear delays and
// a step through the sample, culling voices too quiet to hear.
#include "sound/voices.h"

#include "sound/mixer.h"
#include "sound/sound_files.h"

#include <cmath>
#include <cstring>

Voice Voices[MaxVoices];
ListenerState Listener;

namespace {

// Below this gain (1.0 = full) a voice is culled.
const float CullGain = 0.003f;
// Elevation term: arccos of the vertical component, scaled so that a level
// source (arccos 0 = pi/2) gets 2.907 and a source straight above gets 0.
const float ElevationScale = 1.850815773f;
// Share of the sound that reaches both ears whatever the direction.
const float CommonShare = 0.33f;
const float Pi = 3.14159265358979f;

// Truncation toward zero with NaN as 0 and the result held inside the range,
// so absurd inputs cannot make the conversion undefined.
int64_t trunc_to(double x, double lo, double hi) {
  if (!(x == x)) return 0;
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return int64_t(x);
}
int32_t trunc_i32(double x) { return int32_t(trunc_to(x, -2147483648.0, 2147483647.0)); }

Voice* voice_at(int32_t v) {
  if (!SoundEnabled || v < 0 || v >= MaxVoices) return nullptr;
  return &Voices[v];
}

// Triangle of width 2 around 0 on a circle of circumference 2.
float tri(float x) {
  if (x > 1) x -= 2;
  if (x < -1) x += 2;
  float t = 1 - std::fabs(x);
  return t < 0 ? 0 : (t > 1 ? 1 : t);
}

float clamp_unit(float x) { return x < -1 ? -1 : (x > 1 ? 1 : x); }

// Ear volume G x sqrt(radicand). Sideways sources make the radicand of the
// far ear negative; that ear gets nothing.
int32_t ear_volume(float G, float radicand) {
  if (!(radicand > 0)) return 0;
  return trunc_i32(G * std::sqrt(radicand));
}

// A parameter changed; a pending restart stays a restart.
void mark_changed(Voice* v) {
  if (v->dirty != VOICE_RESTART) v->dirty = VOICE_CHANGED;
}

void cull(Voice* v) {
  v->muted = 1;
  if (!v->loop) v->active = 0;
}

void update_plain(Voice* v) {
  v->step_target = trunc_i32(v->pitch * 4096.0f);
  float V = std::fmin(v->volume, 1.0f) * 4096.0f;
  v->vol_l_target = v->vol_r_target = trunc_i32(V);
  if (!(V >= CullGain)) {
    cull(v);
    return;
  }
  if (v->muted) v->dirty = VOICE_CHANGED;
  v->muted = 0;
}

void update_positional(Voice* v) {
  const float* L = Listener.orient;
  float d[3] = {v->position[0] - Listener.position[0], v->position[1] - Listener.position[1],
                v->position[2] - Listener.position[2]};
  float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  float n[3] = {d[0], d[1], d[2]};
  if (dist > 0.001f)
    for (float& c : n) c /= dist;
  // Listener-relative: right, up, forward (the orientation's columns).
  float P0 = n[0] * L[0] + n[1] * L[3] + n[2] * L[6];
  float P1 = n[0] * L[1] + n[1] * L[4] + n[2] * L[7];
  float P2 = n[0] * L[2] + n[1] * L[5] + n[2] * L[8];

  float g = std::fmin(v->ref_distance / (dist + v->ref_distance), 1.0f) * v->volume;
  g = std::fmin(g, 1.0f);
  if (!(g >= CullGain)) {
    cull(v);
    return;
  }
  if (v->muted) v->dirty = VOICE_RESTART;
  v->muted = 0;
  float G = g * 4096.0f;

  // Direction: elevation term E, azimuth a (0 ahead, 0.5 right, 1 behind, 1.5 left).
  float E = 0;
  float h = std::sqrt(P0 * P0 + P2 * P2);
  if (h > 0.01f) {
    E = std::acos(clamp_unit(std::fabs(P1))) * ElevationScale;
    P0 /= h;
    P2 /= h;
  }
  float a = std::acos(clamp_unit(P2)) / Pi;
  if (P0 < 0) a = 2 - a;
  float WL = tri(1.5f - a), WR = tri(0.5f - a);
  float C = CommonShare * (1 - E);
  v->vol_l_target = ear_volume(G, WL * E + C);
  v->vol_r_target = ear_volume(G, WR * E + C);

  // Ears half the ear distance to either side of the listener.
  float dl2 = 0, dr2 = 0;
  for (int k = 0; k < 3; k++) {
    float side = HalfEarDistance * L[k * 3];
    float el = v->position[k] - (Listener.position[k] - side);
    float er = v->position[k] - (Listener.position[k] + side);
    dl2 += el * el;
    dr2 += er * er;
  }
  float dl = std::sqrt(dl2), dr = std::sqrt(dr2);

  // K: 1/4096 source frames of delay per metre at the voice's pitch. The
  // current delays are re-based to the new K first, and pos moves with them,
  // so the audible position pos - delay does not jump when the pitch changes.
  float K = float(v->rate) * v->pitch * 4096.0f / SpeedOfSound;
  int64_t kl = trunc_to(double(K * v->prev_dist_l), -double(MaxDelay), double(MaxDelay));
  int64_t kr = trunc_to(double(K * v->prev_dist_r), -double(MaxDelay), double(MaxDelay));
  int64_t s = ((kl - v->delay_l) >> 1) + ((kr - v->delay_r) >> 1);
  v->delay_l += s;
  v->delay_r += s;
  v->pos += s;
  v->delay_l_target = trunc_to(double(K * dl), -double(MaxDelay), double(MaxDelay));
  v->delay_r_target = trunc_to(double(K * dr), -double(MaxDelay), double(MaxDelay));
  v->prev_dist_l = dl;
  v->prev_dist_r = dr;

  v->step_target = trunc_i32(v->pitch * 4096.0f);
}

void update_voice(Voice* v) {
  if (v->mode == VOICE_POSITIONAL || v->mode == VOICE_CROSSFADE)
    update_positional(v);
  else
    update_plain(v);
  if (v->dirty == VOICE_RESTART) voice_snap_to_targets(v);
  v->dirty = VOICE_UNCHANGED;
}

}  // namespace

int32_t voice_start(int32_t slot, int32_t loop, int32_t mode) {
  if (!SoundEnabled || slot < 0 || slot >= MaxSoundSamples) return -1;
  const SoundSample& s = SoundSamples[slot];
  if (s.frames <= 0 || s.data.empty()) return -1;
  for (int32_t i = 0; i < MaxVoices; i++) {
    Voice* v = &Voices[i];
    if (v->active) continue;
    memset(v, 0, sizeof *v);
    v->dirty = VOICE_RESTART;
    v->mode = mode;
    v->loop = loop;
    v->data = s.data.data();
    v->frames = s.frames;
    v->rate = s.rate;
    v->channels = s.channels;
    v->pos = 0;
    v->pitch = NaturalPitch;
    v->volume = 0;
    v->ref_distance = 2.0f;
    v->active = 1;
    return i;
  }
  return -1;
}

int32_t voice_start_with_volume(int32_t slot, int32_t loop, int32_t mode, float volume) {
  int32_t v = voice_start(slot, loop, mode);
  voice_set_volume(v, volume);
  return v;
}

void voice_stop(int32_t voice) {
  if (Voice* v = voice_at(voice)) v->active = 0;
}

void voice_set_ref_distance(int32_t voice, float metres) {
  if (Voice* v = voice_at(voice)) {
    v->ref_distance = metres;
    mark_changed(v);
  }
}

void voice_set_volume(int32_t voice, float volume) {
  if (Voice* v = voice_at(voice)) {
    v->volume = volume;
    mark_changed(v);
  }
}

void voice_set_pitch(int32_t voice, float factor) {
  if (Voice* v = voice_at(voice)) {
    v->pitch = factor * NaturalPitch;
    mark_changed(v);
  }
}

void voice_set_crossfade(int32_t voice, float x) {
  if (Voice* v = voice_at(voice)) {
    v->xfade_target = trunc_i32(double(x) * 4096.0);
    mark_changed(v);
  }
}

void voice_set_mode(int32_t voice, int32_t mode) {
  if (Voice* v = voice_at(voice)) {
    v->mode = mode;
    mark_changed(v);
  }
}

void voice_set_position(int32_t voice, float x, float y, float z) {
  if (Voice* v = voice_at(voice)) {
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = z;
    mark_changed(v);
  }
}

void voice_snap_to_targets(Voice* v) {
  v->step = v->step_target;
  v->xfade = v->xfade_target;
  v->vol_l = v->vol_l_target;
  v->vol_r = v->vol_r_target;
  v->delay_l = v->delay_l_target;
  v->delay_r = v->delay_r_target;
}

void set_listener(float x, float y, float z, const float orient[9]) {
  if (!SoundEnabled) return;
  Listener.position[0] = x;
  Listener.position[1] = y;
  Listener.position[2] = z;
  for (int k = 0; k < 9; k++) Listener.orient[k] = orient[k];
}

void reset_voices() {
  memset(Voices, 0, sizeof Voices);
  memset(&Listener, 0, sizeof Listener);
}

void update_voices() {
  for (Voice& v : Voices)
    if (v.active && v.dirty != VOICE_UNCHANGED) update_voice(&v);
}
