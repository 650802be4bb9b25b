// The mixer on the headless stream buffer: what a pass mixes and where, the
// parameter update (culling, the pan law, delays and the Doppler sweep), and
// the output of each voice mode against fixed-point arithmetic done here.
#include "sound/sound_support.h"

#include <cmath>

namespace {

using Mixer = SoundTest;

// Listener orientation for set_listener: with the identity matrix the listener's right, up and
// forward axes equal the world's x, y and z, so a source's offset from the listener reads directly
// as a direction.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Frames the write position moved forward around the stream ring; adding StreamFrames before the
// modulo keeps a wrapped move positive, e.g. from 4000 to 608 in a ring of 4096 frames gives (608
// - 4000 + 4096) % 4096 = 704.
int32_t frame_count_between(int32_t from, int32_t to) { return (to - from + StreamFrames) % StreamFrames; }

TEST_F(Mixer, FirstFrameOnlyFixesTheWritePosition) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(1000, 20000), SOUND_LOOPING), 0);
  ASSERT_EQ(voice_start_with_volume(0, 1, VOICE_PLAIN, 1.0f), 0);
  // -1 marks a write position not fixed yet; the first pass only sets it to where playback stands.
  EXPECT_EQ(MixWritePos, -1);
  frame_after(10);  // 480 frames played
  EXPECT_EQ(MixWritePos, 480);
  EXPECT_EQ(Voices[0].pos, 0) << "nothing mixed";
  // The first pass wrote nothing anywhere in the ring.
  for (int16_t s : stream_frames(0, StreamFrames)) ASSERT_EQ(s, 0);

  frame_after(20);  // the next 960 frames are refilled
  EXPECT_EQ(MixWritePos, 1440);
  std::vector<int16_t> out = stream_frames(0, StreamFrames);
  for (int32_t f = 0; f < StreamFrames; f++) {
    // Only the 960 frames between the old and new write position carry the constant sample at
    // volume 1.0; a plain voice writes the same value to both channels.
    int16_t want = f >= 480 && f < 1440 ? 20000 : 0;
    ASSERT_EQ(out[size_t(2 * f)], want) << f;
    ASSERT_EQ(out[size_t(2 * f + 1)], want) << f;
  }
}

TEST_F(Mixer, LatePassMixesOnlyTheDistanceModuloTheBuffer) {
  ASSERT_EQ(load_samples("c.wav", noise_samples(30000, 1), SOUND_LOOPING), 0);
  ASSERT_EQ(voice_start_with_volume(0, 1, VOICE_PLAIN, 0.5f), 0);
  frame_after(10);
  // The step is the read advance per output frame in 4096ths of a source frame, taken after the
  // first pass has set it.
  int32_t step = Voices[0].step;
  ASSERT_GT(step, 0);
  struct Case {
    uint32_t ms;
    int32_t frames;
  } cases[] = {{100, 4800 - 4096}, {10, 480}, {170, 8160 - 4096}, {256, 0}};
  int64_t pos = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    int32_t before = MixWritePos;
    frame_after(c.ms);
    EXPECT_EQ(frame_count_between(before, MixWritePos), c.frames);
    // The looped voice's position advances by step for each mixed frame and wraps at the sample's
    // 30000 frames in 4096ths.
    pos = (pos + int64_t(c.frames) * step) % (30000 * 4096);
    EXPECT_EQ(Voices[0].pos, pos);
  }
}

TEST_F(Mixer, LockFailureLosesTheBlockButMovesOn) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(1000, 1000), SOUND_LOOPING), 0);
  voice_start_with_volume(0, 1, VOICE_PLAIN, 1.0f);
  frame_after(10);
  // The next lock fails, so the pass after it must lose its block yet still move the write
  // position.
  plat_audio_fail_next_locks(1);
  frame_after(10);
  EXPECT_EQ(MixWritePos, 960);
  // The lost block from 480 to 959 stays silent.
  for (int16_t s : stream_frames(480, 480)) ASSERT_EQ(s, 0);
  frame_after(10);
  // The following block is mixed normally.
  for (int16_t s : stream_frames(960, 480)) ASSERT_EQ(s, 1000);
}

TEST_F(Mixer, QuietVoicesAreCulled) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(1000, 1000), SOUND_ONE_SHOT), 0);
  struct Case {
    int32_t loop, mode;
  } cases[] = {{0, VOICE_PLAIN}, {1, VOICE_PLAIN}, {0, VOICE_POSITIONAL}, {1, VOICE_POSITIONAL}, {1, VOICE_CROSSFADE}};
  // Fixes the write position so that each later pass mixes.
  frame_after(10);
  for (const Case& c : cases) {
    // The trace value packs loop and mode into one number, e.g. 12 for a looped crossfade voice.
    SCOPED_TRACE(c.loop * 10 + c.mode);
    int32_t v = voice_start(0, c.loop, c.mode);  // volume 0
    // Voice 0 is free for every case because the previous case stopped it.
    ASSERT_EQ(v, 0);
    frame_after(10);
    EXPECT_EQ(Voices[v].muted, 1);
    EXPECT_EQ(Voices[v].active, c.loop) << "a one-shot ends, a loop waits";
    EXPECT_EQ(Voices[v].pos, 0) << "a muted voice does not advance";
    if (c.loop) {
      voice_set_volume(v, 0.5f);
      frame_after(10);
      EXPECT_EQ(Voices[v].muted, 0);
      EXPECT_GT(Voices[v].pos, 0);
      voice_set_volume(v, 0.0f);
      frame_after(10);
      EXPECT_EQ(Voices[v].muted, 1);
    }
    // Frees voice 0 for the next case.
    voice_stop(v);
  }
}

// Ear volumes of a positional voice 1 m from the listener in a direction
// (listener axes: x right, y up, z forward), ref distance 1, volume 0.8:
// gain 0.4, G = 1638.4.
TEST_F(Mixer, PanLawByDirection) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(100, 1000), SOUND_LOOPING), 0);
  // G is the gain 0.4 in 4096ths, 1638.4; E is about 2.907; C = 0.33 * (1 - E) is about -0.629.
  const double G = 0.4 * 4096, E = std::acos(0.0) * 1.850815773, C = 0.33 * (1 - E);
  // A radicand of zero or less gives 0; otherwise the gain times its root is truncated, e.g. the
  // right ear of the right-hand source: E + C = 2.278, root 1.509, 2472.
  auto vol = [&](double radicand) { return radicand > 0 ? int32_t(G * std::sqrt(radicand)) : 0; };
  struct Case {
    const char* name;
    float x, y, z;
    int32_t left, right;
  } cases[] = {
      // Level sources: E = 2.907; the ear facing away from a side source gets 0.
      {"right", 1, 0, 0, vol(C), vol(E + C)},
      {"left", -1, 0, 0, vol(E + C), vol(C)},
      {"ahead", 0, 0, 1, vol(0.5 * E + C), vol(0.5 * E + C)},
      {"behind", 0, 0, -1, vol(0.5 * E + C), vol(0.5 * E + C)},
      // Straight above: E = 0, both ears sqrt(0.33) = 0.574.
      {"above", 0, 1, 0, vol(0.33), vol(0.33)},
  };
  // Each source is placed one metre from this listener along a case's direction.
  set_listener(10, 2, -3, Identity);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t v = voice_start(0, 1, VOICE_POSITIONAL);
    voice_set_ref_distance(v, 1.0f);
    voice_set_volume(v, 0.8f);
    voice_set_position(v, 10 + c.x, 2 + c.y, -3 + c.z);
    // Computes the ear volume targets without mixing a block.
    update_voices();
    EXPECT_NEAR(Voices[v].vol_l_target, c.left, 2);
    EXPECT_NEAR(Voices[v].vol_r_target, c.right, 2);
    voice_stop(v);
  }
  // For a side source the far ear's radicand is C alone, which is negative, so vol gives 0.
  EXPECT_EQ(cases[0].left, 0) << "the case the pan law leaves undefined";
}

TEST_F(Mixer, SourceAtTheListenerPlaysAt0574OfItsGainInBothEars) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(100, 10000), SOUND_LOOPING), 0);
  set_listener(5, 6, 7, Identity);
  int32_t v = voice_start(0, 1, VOICE_POSITIONAL);
  voice_set_volume(v, 0.5f);
  voice_set_position(v, 5, 6, 7);
  frame_after(10);
  // 0.5 * 4096 * 0.5745 is about 1176.
  double want = 0.5 * 4096 * std::sqrt(0.33);  // 0.574 x G
  EXPECT_NEAR(Voices[v].vol_l, want, 1);
  EXPECT_NEAR(Voices[v].vol_r, want, 1);
  frame_after(10);
  // The ears sit 0.5 m to either side: equal delays, equal output.
  std::vector<int16_t> out = stream_frames(480, 480);
  for (size_t f = 0; f < 480; f++) {
    ASSERT_EQ(out[2 * f], out[2 * f + 1]);
    // The output is the sample scaled by the volume in 4096ths, e.g. 10000 * 1176 >> 12 = 2871.
    ASSERT_EQ(out[2 * f], (10000 * Voices[v].vol_l) >> 12);
  }
}

// A listener jump of 100 m: with EngineSoundRestart the ear delays take their
// new values at once; without it they sweep across one block, which reads
// the sample at a very different speed (a Doppler sweep). The sample is a
// ramp, so the output's slope is the read speed.
TEST_F(Mixer, RestartMakesNoDopplerSweepOnAListenerJump) {
  std::vector<int16_t> ramp(40000);
  // The ramp rises by one per source frame from -20000, so the output's slope divided by the gain
  // is the read speed.
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = int16_t(int(i) - 20000);
  ASSERT_EQ(load_samples("r.wav", ramp, SOUND_LOOPING), 0);
  for (bool restart : {true, false}) {
    SCOPED_TRACE(restart);
    int32_t v = voice_start(0, 1, VOICE_POSITIONAL);
    voice_set_volume(v, 1.0f);
    voice_set_ref_distance(v, 1e6f);  // no change of gain with distance
    voice_set_position(v, 0, 30, 0);  // far overhead: both ears alike
    set_listener(0, 0, 0, Identity);
    // The first pass fixes the write position; the second mixes and settles the delays at 30 m.
    frame_after(10);
    frame_after(10);
    // Start the block well inside the ramp.
    Voices[v].pos = Voices[v].delay_l + int64_t(5000) * 4096;
    set_listener(0, -100, 0, Identity);
    voice_set_position(v, 0, 30, 0);
    // The flag is set before the one pass that sees the jump.
    EngineSoundRestart = restart;
    int32_t from = MixWritePos;
    frame_after(10);
    std::vector<int16_t> out = stream_frames(from, 480);
    // The output rises by speed * vol_l / 4096 per frame, so multiplying the 479-frame difference
    // by 4096 / vol_l and dividing by 479 recovers the speed.
    double speed = (out[2 * 479] - out[0]) * 4096.0 / Voices[v].vol_l / 479;  // source frames per output frame
    if (restart)
      EXPECT_NEAR(speed, NaturalPitch, 0.01);
    else
      EXPECT_LT(speed, -4) << "the new delay of about 2,900 frames swept through in 480";
    voice_stop(v);
  }
}

// Independent fixed-point reference of one mixed block of a voice whose
// current values equal its targets (no ramp).
struct Reference {
  // Interleaved samples of the slot; stride is the number of channels per frame.
  const int16_t* d;
  int64_t frames;
  int stride;
  // Folds a looped position in 4096ths into [0, frames * 4096).
  int64_t wrap(int64_t q) const {
    int64_t end = frames * 4096;
    while (q >= end) q -= end;
    while (q < 0) q += end;
    return q;
  }
  // Linear interpolation of channel ch between frame k and k + 1 with weight t / 4096, rounded
  // down by the shift.
  int32_t lerp(int ch, int64_t q) const {
    int64_t k = q / 4096;
    int32_t t = int32_t(q % 4096), a = d[k * stride + ch], b = d[(k + 1) * stride + ch];
    return (a * 4096 + (b - a) * t) >> 12;
  }
  // x is the crossfade in 4096ths of a channel: the whole part picks channel c and the fraction
  // blends towards c + 1, e.g. x = 5324 gives c = 1 and f = 1228, about 30 % of channel 2.
  int32_t blend(int32_t x, int64_t q) const {
    int c = x / 4096, f = x % 4096;
    int32_t a = lerp(c, q);
    int64_t k = q / 4096;
    int32_t t = int32_t(q % 4096);
    // Channel c + 1 of channel 3 is channel 0 of the next frame.
    int32_t b0 = c < 3 ? d[k * 4 + c + 1] : d[(k + 1) * 4], b1 = c < 3 ? d[(k + 1) * 4 + c + 1] : d[(k + 2) * 4];
    int32_t b = (b0 * 4096 + (b1 - b0) * t) >> 12;
    return (a * 4096 + (b - a) * f) >> 12;
  }
};

// The accumulator is a sample times a volume in 4096ths; shifting by 12 and clamping to int16
// gives the stream value.
int16_t out_sample(int64_t acc) { return int16_t(std::max<int64_t>(-32768, std::min<int64_t>(32767, acc >> 12))); }

TEST_F(Mixer, EachModeMixesTheFixedPointArithmetic) {
  std::vector<int16_t> mono = noise_samples(3001, 7);
  ASSERT_EQ(load_samples("m.wav", mono, SOUND_ONE_SHOT), 0);
  ASSERT_EQ(load_samples("l.wav", mono, SOUND_LOOPING), 1);
  const char* names[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  // Four noise files of 997 frames with different seeds make the four channels of the engine set
  // in slot 2.
  for (int c = 0; c < 4; c++) write(std::string("Set/") + names[c], wave_bytes(pcm16(noise_samples(997, uint32_t(20 + c)))));
  ASSERT_EQ(load_sound("Set\\", SOUND_ENGINE_SET), 2);

  struct Case {
    const char* name;
    int32_t slot, loop, mode;
    float pitch, xfade, x, z;  // source at (x, 0, z) m, listener at 0 facing +z
  } cases[] = {
      {"plain loop", 1, 1, VOICE_PLAIN, 1.37f, 0, 0, 0},
      {"plain loop whole frames", 1, 1, VOICE_PLAIN, 1 / NaturalPitch, 0, 0, 0},
      {"plain one-shot past its end", 0, 0, VOICE_PLAIN, 3.3f, 0, 0, 0},
      {"positional loop", 1, 1, VOICE_POSITIONAL, 0.8f, 0, 3, 4},
      {"positional one-shot in its delay", 0, 0, VOICE_POSITIONAL, 1.0f, 0, -20, 30},
      {"crossfade low/mid", 2, 1, VOICE_CROSSFADE, 2.5f, 1.3f, 2, -1},
      {"crossfade high", 2, 1, VOICE_CROSSFADE, 2.5f, 3.0f, 2, -1},
      {"crossfade high/idle", 2, 1, VOICE_CROSSFADE, 0.9f, 2.75f, -1, 0.5f},
  };
  set_listener(0, 0, 0, Identity);
  frame_after(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t v = voice_start(c.slot, c.loop, c.mode);
    ASSERT_EQ(v, 0);
    voice_set_volume(v, 0.9f);
    voice_set_pitch(v, c.pitch);
    voice_set_crossfade(v, c.xfade);
    voice_set_position(v, c.x, 0, c.z);
    voice_set_ref_distance(v, 10);
    frame_after(10);  // the start snaps every current value to its target
    if (c.mode == VOICE_POSITIONAL && !c.loop) {
      // At (-20, 0, 30) the source is about 36 m away, so the delay exceeds one block of reading.
      EXPECT_GT(Voices[v].delay_l, int64_t(480) * Voices[v].step) << "the first block reads frame 0 only";
    }
    // The next blocks, by the reference.
    for (int block = 0; block < 6 && Voices[v].active; block++) {
      // A copy of the voice as the pass starts, since the pass changes pos.
      Voice w = Voices[v];
      int32_t from = MixWritePos;
      frame_after(10);
      std::vector<int16_t> out = stream_frames(from, 480);
      const SoundSample& s = SoundSamples[c.slot];
      Reference ref{s.data.data(), s.frames, s.channels};
      int64_t end = int64_t(s.frames) * 4096, p = w.pos;
      for (int i = 0; i < 480; i++) {
        // The position advances before each read, so the first frame reads pos + step.
        p += w.step;
        int32_t l, r;
        if (c.mode == VOICE_PLAIN) {
          if (c.loop)
            p = ref.wrap(p);
          else
            p = std::min(p, end - 1);
          // At a step of exactly 4096 a looped plain voice reads whole frames without
          // interpolation.
          l = r = (c.loop && w.step == 4096) ? s.data[size_t(p / 4096)] : ref.lerp(0, p);
        } else {
          // Each ear reads behind the position by its delay; a looped voice wraps these reads, a
          // one-shot clamps them, so a read before the start repeats frame 0.
          int64_t ql = p - w.delay_l, qr = p - w.delay_r;
          if (c.loop) {
            p = ref.wrap(p);
            ql = ref.wrap(p - w.delay_l);
            qr = ref.wrap(p - w.delay_r);
          } else {
            ql = std::clamp<int64_t>(ql, 0, end - 1);
            qr = std::clamp<int64_t>(qr, 0, end - 1);
          }
          l = c.mode == VOICE_CROSSFADE ? ref.blend(w.xfade, ql) : ref.lerp(0, ql);
          r = c.mode == VOICE_CROSSFADE ? ref.blend(w.xfade, qr) : ref.lerp(0, qr);
        }
        ASSERT_EQ(out[size_t(2 * i)], out_sample(int64_t(l) * w.vol_l)) << "block " << block << " frame " << i;
        ASSERT_EQ(out[size_t(2 * i + 1)], out_sample(int64_t(r) * w.vol_r)) << "block " << block << " frame " << i;
      }
    }
    if (std::string(c.name) == "plain one-shot past its end") {
      EXPECT_EQ(Voices[v].active, 0);
    }
    voice_stop(v);
  }
}

TEST_F(Mixer, LoudVoicesClipInsteadOfWrappingAround) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(1000, 30000), SOUND_LOOPING), 0);
  ASSERT_EQ(load_samples("n.wav", std::vector<int16_t>(1000, -30000), SOUND_LOOPING), 1);
  // The first 24 voices play +30000 and the last 8 play -30000: the sum is 16 * 30000 = 480000,
  // far beyond 32767.
  for (int i = 0; i < MaxVoices; i++) ASSERT_EQ(voice_start_with_volume(i < 24 ? 0 : 1, 1, VOICE_PLAIN, 1.0f), i);
  EXPECT_EQ(voice_start(0, 1, VOICE_PLAIN), -1) << "all 32 voices busy";
  frame_after(10);
  // The second pass mixes the block from 480 to 959.
  frame_after(10);
  for (int16_t s : stream_frames(480, 480)) ASSERT_EQ(s, 32767);
}

TEST_F(Mixer, OneShotEndsAndFreesItsVoice) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(200, 500), SOUND_ONE_SHOT), 0);
  frame_after(10);
  for (int32_t mode : {VOICE_PLAIN, VOICE_POSITIONAL}) {
    SCOPED_TRACE(mode);
    int32_t v = voice_start_with_volume(0, 0, mode, 1.0f);
    ASSERT_EQ(v, 0);
    frame_after(10);  // 200 source frames last 436 output frames
    frame_after(10);
    EXPECT_EQ(Voices[v].active, 0);
    // Starting again returns voice 0 only if the finished one-shot released it.
    EXPECT_EQ(voice_start(0, 0, mode), 0) << "the voice is free again";
    voice_stop(0);
  }
}

TEST_F(Mixer, VoiceOperationsIgnoreBadHandles) {
  ASSERT_EQ(load_samples("c.wav", std::vector<int16_t>(10, 5), SOUND_ONE_SHOT), 0);
  // -1 and 32 lie just outside the 32 voices, 1000 far outside.
  for (int32_t bad : {-1, 32, 1000}) {
    voice_stop(bad);
    voice_set_volume(bad, 1);
    voice_set_pitch(bad, 1);
    voice_set_position(bad, 1, 2, 3);
    voice_set_crossfade(bad, 1);
    voice_set_ref_distance(bad, 1);
    voice_set_mode(bad, 2);
  }
  // Only slot 0 holds a sample, so slot 1 is as unusable as -1 and 256.
  for (int32_t slot : {-1, 1, 256}) EXPECT_EQ(voice_start(slot, 1, VOICE_PLAIN), -1);
  // Absurd parameters from data stay defined.
  int32_t v = voice_start(0, 1, VOICE_CROSSFADE);
  voice_set_volume(v, NAN);
  voice_set_position(v, INFINITY, NAN, 1e30f);
  voice_set_pitch(v, 1e30f);
  voice_set_crossfade(v, -7);
  frame_after(10);
  frame_after(10);
  voice_set_volume(v, 1);
  voice_set_position(v, 1e30f, 0, 0);
  frame_after(10);
  // The test passes by reaching this line after mixing NaN, infinite and huge parameters.
  SUCCEED();
}

}  // namespace
