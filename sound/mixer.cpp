// The sound system's set-up and the integer mixer. Each pass mixes every
// playing voice into the part of the looping stream buffer that the device
// has played since the previous pass; it is heard one buffer length (4096
// frames, about 85 ms) later.
#include "sound/mixer.h"

#include "common/services.h"
#include "platform/plat_audio.h"
#include "sound/sound_files.h"
#include "sound/voices.h"

#include <cstring>

bool SoundEnabled = true;
bool EngineSoundRestart = false;

void sound_restart_engine() { EngineSoundRestart = true; }
int32_t MixWritePos = -1;

namespace {

// Accumulators, 4096 = one full-scale sample. 64-bit, so that many loud
// voices clip in the output instead of wrapping around.
int64_t MixBuffer[StreamFrames * 2];

// One mix block of a voice: the current values at block start and the
// per-frame ramp increments toward the targets.
struct Ramp {
  int32_t step, vol_l, vol_r, xfade;
  int64_t delay_l, delay_r;
};

Ramp ramp_of(const Voice& v, int32_t n) {
  Ramp r;
  r.step = (v.step_target - v.step) / n;
  r.vol_l = (v.vol_l_target - v.vol_l) / n;
  r.vol_r = (v.vol_r_target - v.vol_r) / n;
  r.xfade = (v.xfade_target - v.xfade) / n;
  r.delay_l = (v.delay_l_target - v.delay_l) / n;
  r.delay_r = (v.delay_r_target - v.delay_r) / n;
  return r;
}

void ramp_once(Voice* v, const Ramp& r) {
  v->step += r.step;
  v->vol_l += r.vol_l;
  v->vol_r += r.vol_r;
  v->xfade += r.xfade;
  v->delay_l += r.delay_l;
  v->delay_r += r.delay_r;
}

// Position into 0 ... end - 1 (end = frames x 4096), as repeated adding or
// subtracting of end would.
inline int64_t wrap(int64_t q, int64_t end) {
  if (q >= 0 && q < end) return q;
  q %= end;
  return q < 0 ? q + end : q;
}

// Linear interpolation between the frames at q and q + 4096 of one channel
// (stride = samples per frame), weight (q AND 4095) / 4096.
inline int32_t interpolate(const int16_t* d, int32_t stride, int32_t ch, int64_t q) {
  size_t fr = size_t(q >> 12);
  int32_t frac = int32_t(q & 4095);
  int32_t s0 = d[fr * size_t(stride) + size_t(ch)];
  int32_t s1 = d[(fr + 1) * size_t(stride) + size_t(ch)];
  return (s0 * 4096 + (s1 - s0) * frac) >> 12;
}

// Channel c blended into channel c + 1 by f / 4096 at read position q; channel
// c + 1 of channel 3 is channel 0 of the next frame.
inline int32_t crossfade_read(const int16_t* d, int32_t c, int32_t f, int64_t q) {
  size_t fr = size_t(q >> 12);
  int32_t frac = int32_t(q & 4095);
  const int16_t* p = d + fr * 4 + size_t(c);
  int32_t a0 = p[0], a1 = p[4], b0 = p[1], b1 = p[5];
  int32_t a = (a0 * 4096 + (a1 - a0) * frac) >> 12;
  int32_t b = (b0 * 4096 + (b1 - b0) * frac) >> 12;
  return (a * 4096 + (b - a) * f) >> 12;
}

// Plain stereo: one read position for both ears.
void mix_plain(Voice* v, int32_t n, int64_t* acc) {
  const Ramp r = ramp_of(*v, n);
  const int64_t end = int64_t(v->frames) * 4096;
  const int32_t stride = v->channels;
  // A looping voice at exactly one source frame per output frame reads whole frames.
  const bool whole_frames = v->loop && v->step == 4096;
  int64_t p = v->pos;
  bool ended = false;
  for (int32_t i = 0; i < n; i++) {
    ramp_once(v, r);
    p += v->step;
    if (v->loop) {
      p = wrap(p, end);
    } else if (p < 0) {
      p = 0;
      ended = true;
    } else if (p >= end) {
      p = end - 1;
      ended = true;
    }
    int32_t s = whole_frames ? v->data[size_t(p >> 12) * size_t(stride)] : interpolate(v->data, stride, 0, p);
    acc[2 * i] += int64_t(s) * v->vol_l;
    acc[2 * i + 1] += int64_t(s) * v->vol_r;
  }
  v->pos = p;
  if (ended) v->active = 0;
}

// A one-shot ear's read position: before the start it reads frame 0, past the
// end the last position.
inline int64_t clamp_read(int64_t q, int64_t end, bool* at_end) {
  *at_end = q >= end;
  if (q < 0) return 0;
  return *at_end ? end - 1 : q;
}

// Positional: each ear reads the sample at its own delay behind pos. Engine
// sets in this mode play channel 0.
void mix_positional(Voice* v, int32_t n, int64_t* acc) {
  const Ramp r = ramp_of(*v, n);
  const int64_t end = int64_t(v->frames) * 4096;
  const int32_t stride = v->channels;
  int64_t p = v->pos;
  bool ended = false;
  for (int32_t i = 0; i < n; i++) {
    ramp_once(v, r);
    p += v->step;
    int64_t ql, qr;
    if (v->loop) {
      p = wrap(p, end);
      ql = wrap(p - v->delay_l, end);
      qr = wrap(p - v->delay_r, end);
    } else {
      bool end_l, end_r;
      ql = clamp_read(p - v->delay_l, end, &end_l);
      qr = clamp_read(p - v->delay_r, end, &end_r);
      if (end_l && end_r) ended = true;
    }
    acc[2 * i] += int64_t(interpolate(v->data, stride, 0, ql)) * v->vol_l;
    acc[2 * i + 1] += int64_t(interpolate(v->data, stride, 0, qr)) * v->vol_r;
  }
  v->pos = p;
  if (ended) v->active = 0;
}

// Positional four-channel crossfade, always looping.
void mix_crossfade(Voice* v, int32_t n, int64_t* acc) {
  const Ramp r = ramp_of(*v, n);
  const int64_t end = int64_t(v->frames) * 4096;
  int64_t p = v->pos;
  for (int32_t i = 0; i < n; i++) {
    ramp_once(v, r);
    p = wrap(p + v->step, end);
    int64_t ql = wrap(p - v->delay_l, end);
    int64_t qr = wrap(p - v->delay_r, end);
    // Crossfade positions outside the set's four channels are held at its ends.
    int32_t x = v->xfade < 0 ? 0 : (v->xfade > 3 * 4096 ? 3 * 4096 : v->xfade);
    int32_t c = x >> 12, f = x & 4095;
    acc[2 * i] += int64_t(crossfade_read(v->data, c, f, ql)) * v->vol_l;
    acc[2 * i + 1] += int64_t(crossfade_read(v->data, c, f, qr)) * v->vol_r;
  }
  v->pos = p;
}

int16_t output_sample(int64_t acc) {
  int64_t s = acc >> 12;
  return int16_t(s < -32768 ? -32768 : (s > 32767 ? 32767 : s));
}

// Writes n mixed frames into the stream buffer from frame write on.
bool write_stream(int32_t write, int32_t n) {
  PlatAudioRegion regions[2];
  if (!plat_audio_lock(uint32_t(write) * PlatAudioFrameBytes, uint32_t(n) * PlatAudioFrameBytes, regions)) return false;
  const int64_t* src = MixBuffer;
  for (const PlatAudioRegion& region : regions) {
    for (uint32_t b = 0; b + 4 <= region.bytes; b += 4) {
      int16_t l = output_sample(*src++), rr = output_sample(*src++);
      uint8_t* o = region.data + b;
      o[0] = uint8_t(uint16_t(l)), o[1] = uint8_t(uint16_t(l) >> 8);
      o[2] = uint8_t(uint16_t(rr)), o[3] = uint8_t(uint16_t(rr) >> 8);
    }
  }
  plat_audio_unlock();
  return true;
}

void mix_stream() {
  if (EngineSoundRestart) {
    EngineSoundRestart = false;
    for (Voice& v : Voices) {
      if (!v.active) continue;
      v.delay_l = v.delay_l_target;
      v.delay_r = v.delay_r_target;
    }
  }
  uint32_t cursor = 0;
  if (!plat_audio_play_cursor(&cursor)) return;
  int32_t play = int32_t(cursor / PlatAudioFrameBytes);
  if (MixWritePos >= 0) {
    int32_t n = play - MixWritePos;
    if (n < 0) n += StreamFrames;
    if (n <= 0) return;
    memset(MixBuffer, 0, size_t(n) * 2 * sizeof MixBuffer[0]);
    mix_voices(n, MixBuffer);
    if (!write_stream(MixWritePos, n)) {
      // The block is lost; the buffer keeps its old content.
      MixWritePos = play;
      return;
    }
  }
  MixWritePos = play;
  for (Voice& v : Voices)
    if (v.active) voice_snap_to_targets(&v);
}

}  // namespace

void mix_voices(int32_t n, int64_t* acc) {
  if (n <= 0 || n > StreamFrames) return;
  for (Voice& v : Voices) {
    if (v.active != 1 || v.muted || !v.data || v.frames <= 0) continue;
    if (v.mode == VOICE_CROSSFADE && v.channels == 4)
      mix_crossfade(&v, n, acc);
    else if (v.mode == VOICE_POSITIONAL || v.mode == VOICE_CROSSFADE)
      mix_positional(&v, n, acc);
    else
      mix_plain(&v, n, acc);
  }
}

bool sound_init() {
  if (!SoundEnabled) return true;
  SoundEnabled = false;
  char error[256];
  if (!plat_audio_open(error, sizeof error)) {
    debug_printf("Sound output: no audio device (%s), the drive runs silent\n", error);
    sound_release();
    return false;
  }
  reset_voices();
  MixWritePos = -1;
  free_sound_samples();
  EngineSoundRestart = false;
  memset(MixBuffer, 0, sizeof MixBuffer);
  plat_audio_play();
  SoundEnabled = true;
  return true;
}

void sound_release() { plat_audio_close(); }

void sound_session_start() {
  if (!SoundEnabled) return;
  plat_audio_play();
}

void sound_free_all() {
  if (!SoundEnabled) return;
  reset_voices();
  plat_audio_stop();
  free_sound_samples();
  EngineSoundRestart = false;
}

void sound_frame() {
  if (!SoundEnabled) return;
  update_voices();
  mix_stream();
}
