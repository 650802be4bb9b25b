// The per-frame sound cues on the headless sound output: lane-departure
// warning, tyre squeal, engine pitch, volume and crossfade, the listener.
#include "app/config.h"
#include "app/crash_sounds.h"
#include "app/session.h"
#include "app/sound_cues.h"
#include "graphics/device.h"
#include "sound/sound_support.h"
#include "support/tone.h"
#include "tools/worldgen/sounds.h"
#include "vehicle/car_state.h"

#include <algorithm>
#include <cstring>

namespace {

// The cases fit a piecewise line from 0 to 3: flat 0 up to 800 rpm, then 800 to 1500 maps to 0 to
// 1 (1150 gives 350 / 700 = 0.5), 1500 to 4000 to 1 to 2 (2750 gives 1.5), 4000 to 6000 to 2 to 3
// (5000 gives 2.5), held at 3 above.
TEST(EngineCrossfade, FollowsEngineSpeed) {
  struct Case {
    float rpm, m;
  } cases[] = {{400, 0}, {800, 0}, {1150, 0.5f}, {1500, 1}, {2750, 1.5f}, {4000, 2}, {5000, 2.5f}, {6000, 3}, {7000, 3}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(engine_crossfade(c.rpm), c.m) << c.rpm;
}

// Voice handles of -1 mean no voice, so every handle is set to -1 after the memset, since zero
// would name voice 0; the camera's identity orientation keeps expected positions plain world
// values divided by ten.
struct SoundCues : SoundTest {
  void SetUp() override {
    SoundTest::SetUp();
    memset(Cars, 0, sizeof Cars);
    CarCount = 2;
    for (int k = 0; k < 2; k++) {
      for (int32_t& v : Cars[k].skid_voice) v = -1;
      Cars[k].engine_sound = -1;
    }
    WarningVoice = -1;
    WarningSound = load_samples("warning.wav", noise_samples(500, 1), SOUND_LOOPING);
    SkidSound = load_samples("skid.wav", noise_samples(500, 2), SOUND_LOOPING);
    WarnDistance = 60;  // 6 m
    WarnVolume = 0.7f;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    memcpy(Camera.CameraOrient, identity, sizeof identity);
  }
  void TearDown() override {
    CarCount = 0;
    WarningSound = SkidSound = -1;
    SoundTest::TearDown();
  }
};

// The corridor is WarnDistance 60 on either side: 61 and -61 start the warning, 200 and -70 keep
// the same voice, -59.9 and 5 keep it stopped.
TEST_F(SoundCues, WarningStartsOnceOutsideTheCorridorAndStopsInside) {
  struct Step {
    float lateral;
    bool playing;
  } steps[] = {{10, false}, {-59.9f, false}, {61, true}, {200, true}, {-70, true}, {5, false}, {-61, true}};
  int32_t voice = -1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.lateral);
    Cars[0].track.lateral = s.lateral;
    // The non-viewed car stays far outside the corridor to show that only the viewed car's lateral
    // position counts.
    Cars[1].track.lateral = 500;  // not the viewed car
    update_sound_cues_for(0, false);
    EXPECT_EQ(WarningVoice >= 0, s.playing);
    if (s.playing) {
      if (voice >= 0) {
        EXPECT_EQ(WarningVoice, voice) << "started once";
      }
      voice = WarningVoice;
      const Voice& v = Voices[WarningVoice];
      EXPECT_EQ(v.active, 1);
      EXPECT_EQ(v.loop, 1);
      EXPECT_EQ(v.mode, VOICE_PLAIN);
      // Volumes are fixed point in 1/4096 steps: 0.7 gives 2867.
      EXPECT_EQ(v.vol_l, int32_t(0.7f * 4096));
    } else {
      if (voice >= 0) {
        EXPECT_EQ(Voices[voice].active, 0);
      }
      voice = -1;
    }
  }
  // The warning is stopped first, then with no warning sound loaded a position of 100 outside the
  // corridor must start nothing.
  Cars[0].track.lateral = 0;
  update_sound_cues_for(0, false);
  WarningSound = -1;
  Cars[0].track.lateral = 100;
  update_sound_cues_for(0, false);
  EXPECT_EQ(WarningVoice, -1) << "no warning sound, no warning";
}

// The volumes fit half the sum of the four wheel skids, capped at 1, times 0.6: {0.5, 0.1, 0.1,
// 0.1} sums to 0.8, half is 0.4, volume 0.24; {1, 1, 1, 0.5} gives 1.75, capped to 1, volume 0.6.
TEST_F(SoundCues, SqueakFollowsTheViewedCarsSkid) {
  struct Step {
    float skid[4];
    bool free_camera;
    float volume;  // 0: no voice
  } steps[] = {
      {{0, 0, 0, 0}, false, 0},
      {{0.01f, 0.01f, 0, 0}, false, 0},  // 0.006: below the 0.01 threshold
      {{0.5f, 0.1f, 0.1f, 0.1f}, false, 0.6f * 0.4f},
      {{1, 1, 1, 0.5f}, false, 0.6f},  // capped at 1
      {{1, 1, 1, 0.5f}, true, 0},      // the free camera silences it
      {{0.2f, 0, 0, 0}, false, 0.6f * 0.1f},
  };
  for (const Step& s : steps) {
    memcpy(Cars[0].skid, s.skid, sizeof s.skid);
    Cars[1].skid[0] = 1;  // not viewed: never squeals
    update_sound_cues_for(0, s.free_camera);
    EXPECT_EQ(Cars[1].skid_voice[0], -1);
    if (s.volume == 0) {
      EXPECT_EQ(Cars[0].skid_voice[0], -1);
      continue;
    }
    ASSERT_GE(Cars[0].skid_voice[0], 0);
    const Voice& v = Voices[Cars[0].skid_voice[0]];
    EXPECT_FLOAT_EQ(v.volume, s.volume);
    EXPECT_FLOAT_EQ(v.pitch, 2 * NaturalPitch);
    EXPECT_EQ(v.mode, VOICE_PLAIN);
  }
}

TEST_F(SoundCues, EngineVoicesFollowEngineSpeedThrottleAndView) {
  const char* names[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  // The four channel files form one engine set that load_sound reads from the Set directory as a
  // crossfaded sound.
  for (int c = 0; c < 4; c++) write(std::string("Set/") + names[c], wave_bytes(pcm16(noise_samples(300, uint32_t(c)))));
  // The engine voices are the first ones, numbered as their slots.
  sound_free_all();
  Cars[0].engine_sound = load_sound("Set\\", SOUND_ENGINE_SET);
  Cars[0].engine_set = 1;
  Cars[1].engine_sound = load_samples("motor.wav", noise_samples(300, 9), SOUND_LOOPING);
  Cars[1].engine_set = 0;
  ASSERT_EQ(voice_start(Cars[0].engine_sound, 1, VOICE_CROSSFADE), 0);
  ASSERT_EQ(voice_start(Cars[1].engine_sound, 1, VOICE_POSITIONAL), 1);
  // No warning or skid sound, so the cues start no voice that could shift the engine voices'
  // slots.
  WarningSound = SkidSound = -1;

  Cars[0].rpm = 2750;
  Cars[0].throttle_eff = 0.5f;
  Cars[0].pos[0] = 100, Cars[0].pos[1] = 20, Cars[0].pos[2] = -50;
  Cars[1].rpm = 4500;
  Cars[1].sound_rpm = 3000;
  Cars[1].throttle_eff = -1;
  Cars[1].pos[2] = 300;
  Camera.CameraPos[0] = 100, Camera.CameraPos[1] = 25, Camera.CameraPos[2] = -60;
  update_sound_cues_for(0, false);

  const Voice& set = Voices[0];
  EXPECT_FLOAT_EQ(set.volume, 0.75f * 0.5f);
  // Pitch scales with engine speed: 2750 x 0.0025 = 6.875 times natural pitch, and the crossfade
  // 1.5 (engine_crossfade at 2750) is 6144 in 1/4096 steps.
  EXPECT_FLOAT_EQ(set.pitch, 2750 * 0.0025f * NaturalPitch);
  EXPECT_EQ(set.xfade, int32_t(1.5f * 4096));
  EXPECT_FLOAT_EQ(set.ref_distance, 10);
  EXPECT_FLOAT_EQ(set.position[0], 10);
  EXPECT_FLOAT_EQ(set.position[1], 2);
  EXPECT_FLOAT_EQ(set.position[2], -5);
  const Voice& single = Voices[1];
  EXPECT_FLOAT_EQ(single.volume, 0);  // throttle -1: idle volume 0 (culled until it rises)
  // The single-sample engine is pitched by rpm over its recorded speed: 4500 / 3000 = 1.5.
  EXPECT_FLOAT_EQ(single.pitch, 1.5f * NaturalPitch);
  EXPECT_FLOAT_EQ(single.position[2], 30);
  EXPECT_FLOAT_EQ(Listener.position[0], 10);
  EXPECT_FLOAT_EQ(Listener.position[1], 2.5f);
  EXPECT_FLOAT_EQ(Listener.position[2], -6);

  // Viewing the other car swaps the loudness rule.
  Cars[1].throttle_eff = 1;
  update_sound_cues_for(1, false);
  EXPECT_FLOAT_EQ(Voices[0].volume, 0.75f * 0.25f);
  EXPECT_FLOAT_EQ(Voices[1].volume, 0.25f);
  update_sound_cues_for(0, false);
  EXPECT_FLOAT_EQ(Voices[1].volume, 0.5f);
}

TEST_F(SoundCues, NothingHappensWithoutSound) {
  Cars[0].track.lateral = 100;
  SoundEnabled = false;
  update_sound_cues_for(0, false);
  SoundEnabled = true;
  EXPECT_EQ(WarningVoice, -1);
  // With sound off the cues start no voice and the mixer position stays at -1.
  EXPECT_EQ(MixWritePos, -1);
}

}  // namespace

namespace {

// The sample world's engine set of the car kzl, through the cues and the
// mixer: the firing frequency heard (two firings per revolution) follows the
// engine speed across all four channels.
TEST_F(SoundCues, EngineSetToneFollowsEngineSpeed) {
  worldgen::EngineVoice voice = {11, 95, 0.12, 0.5};
  const char* names[4] = {"leer.wav", "low.wav", "mid.wav", "high.wav"};
  for (int c = 0; c < 4; c++) write(std::string("Set/") + names[c], worldgen::wav_bytes(worldgen::synth_engine_channel(voice, c)));
  sound_free_all();
  sound_session_start();
  WarningSound = SkidSound = -1;
  Cars[0].engine_sound = load_sound("Set\\", SOUND_ENGINE_SET);
  Cars[0].engine_set = 1;
  ASSERT_EQ(voice_start(Cars[0].engine_sound, 1, VOICE_CROSSFADE), 0);
  CarCount = 1;
  Cars[0].throttle_eff = 0;
  Camera.CameraPos[0] = Camera.CameraPos[1] = Camera.CameraPos[2] = 0;
  Cars[0].pos[2] = 15;  // 1.5 m ahead of the listener
  for (float rpm : {900.0f, 1500.0f, 2600.0f, 4000.0f, 5200.0f, 6500.0f}) {
    SCOPED_TRACE(rpm);
    Cars[0].rpm = rpm;
    std::vector<int16_t> heard;
    // Each frame advances the clock by 10 ms and keeps the 480 frames mixed from the position
    // before the update; the first 10 frames are dropped so only the settled tone is measured.
    for (int f = 0; f < 60; f++) {
      plat_clock_advance(10);
      int32_t from = MixWritePos;
      update_sound_cues_for(0, false);
      if (f >= 10) {
        std::vector<int16_t> block = stream_frames(from, 480);
        heard.insert(heard.end(), block.begin(), block.end());
      }
    }
    // Two firings per revolution give rpm / 60 x 2 = rpm / 30 Hz: 1500 rpm is 50 Hz, accepted
    // within 2.5 Hz.
    EXPECT_NEAR(fundamental_hz(heard), rpm / 30, rpm / 30 * 0.05);
  }
}

}  // namespace

namespace {

// Hull hits of the vehicle model play the session's crash sounds through the
// player the session installs.
TEST_F(SoundCues, HullHitsPlayTheCrashSounds) {
  for (int i = 0; i < 6; i++) CrashSounds[i] = load_samples("bum" + std::to_string(i) + ".wav", noise_samples(100, uint32_t(i)), SOUND_ONE_SHOT);
  set_crash_sound_player(play_crash_sound_on_voices);
  struct Case {
    float dv;
    int crash;
    float volume;
  } cases[] = {{10, 0, 0.65f}, {15.9f, 0, 1.0f}, {16, 1, 1.0f}, {40, 1, 1.0f}};
  const float hit[3] = {120, -30, 55};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dv);
    start_crash_sound(hit, c.dv);
    int32_t v = 0;
    while (v < MaxVoices && !(Voices[v].active && Voices[v].data == SoundSamples[CrashSounds[c.crash]].data.data())) v++;
    ASSERT_LT(v, MaxVoices);
    EXPECT_EQ(Voices[v].loop, 0);
    EXPECT_EQ(Voices[v].mode, VOICE_POSITIONAL);
    // The hit point divided by ten: (120, -30, 55) gives (12, -3, 5.5).
    EXPECT_FLOAT_EQ(Voices[v].position[0], 12);
    EXPECT_FLOAT_EQ(Voices[v].position[1], -3);
    EXPECT_FLOAT_EQ(Voices[v].position[2], 5.5f);
    EXPECT_FLOAT_EQ(Voices[v].ref_distance, 40);
    EXPECT_NEAR(Voices[v].volume, c.volume, 1e-6);
    // Stopping the voice leaves the next case's search only the voice it starts.
    voice_stop(v);
  }
  // A missing crash sound or no free voice: the crash is silent.
  CrashSounds[0] = -1;
  start_crash_sound(hit, 10);
  for (const Voice& v : Voices) EXPECT_EQ(v.active, 0);
  // Every voice is taken by a warning voice, so the crash at 20 has no free voice to use.
  for (int i = 0; i < MaxVoices; i++) voice_start(WarningSound, 1, VOICE_PLAIN);
  start_crash_sound(hit, 20);
  // The player and the crash sounds are cleared so later tests start with no crash sounds.
  set_crash_sound_player(nullptr);
  for (int32_t& s : CrashSounds) s = -1;
}

}  // namespace
