// The per-frame sound cues: warning when the viewed car leaves the lane
// corridor, tyre squeal from its wheels' skid, every car's engine pitch,
// volume and crossfade from its engine speed and throttle, the listener at
// the camera; then the mixer runs.
#include "app/sound_cues.h"

#include "app/camera.h"
#include "app/config.h"
#include "app/session.h"
#include "graphics/device.h"
#include "sound/mixer.h"
#include "sound/voices.h"
#include "vehicle/car_state.h"

#include <cmath>

int32_t WarningVoice = -1;

// World units (0.1 m) to metres, for the sound system.
static const float MetresPerUnit = 0.1f;
// Engine voices are heard at full gain up to 10 m (half gain at 10 m).
static const float EngineRefDistance = 10.0f;
// The squeal sample is recorded an octave low.
static const float SkidPitch = 2.0f;
// A single engine sample: the viewed car's engine is quieter than the others'
// because the listener sits inside it.
static const float SingleViewedGain = 0.25f, SingleOtherGain = 0.5f;
static const float SetViewedGain = 0.5f, SetOtherGain = 0.25f;
// Pitch factor of an engine set per rpm: its channels are recorded at 400 rpm.
static const float SetPitchPerRpm = 0.0025f;

float engine_crossfade(float n) {
  float m;
  if (n < 1500)
    m = (n - 800) / 700;
  else if (n < 4000)
    m = (n - 1500) * 0.0004f + 1;
  else
    m = (n - 4000) * 0.0005f + 2;
  if (m < 0) m = 0;
  if (m > 3) m = 3;
  return m;
}

static void lane_warning(const CarState& car) {
  if (std::fabs(car.track.lateral) > WarnDistance) {
    if (WarningVoice == -1) WarningVoice = voice_start_with_volume(WarningSound, 1, VOICE_PLAIN, WarnVolume);
  } else if (WarningVoice >= 0) {
    voice_stop(WarningVoice);
    WarningVoice = -1;
  }
}

static void tyre_squeal(CarState* car, bool free_camera) {
  float volume = 0;
  if (!free_camera) {
    float s = 0.5f * (car->skid[0] + car->skid[1] + car->skid[2] + car->skid[3]);
    if (s > 1) s = 1;
    volume = 0.6f * s;
  }
  if (volume > 0.01f) {
    if (car->skid_voice[0] < 0) {
      car->skid_voice[0] = voice_start(SkidSound, 1, VOICE_PLAIN);
      voice_set_pitch(car->skid_voice[0], SkidPitch);
    }
    voice_set_volume(car->skid_voice[0], volume);
  } else if (car->skid_voice[0] >= 0) {
    voice_stop(car->skid_voice[0]);
    car->skid_voice[0] = -1;
  }
}

// The engine voice has the number of the engine sound's slot (the engine
// voices are the first ones started, in slot order).
static void engine(const CarState& car, bool viewed) {
  int32_t e = car.engine_sound;
  voice_set_position(e, car.pos[0] * MetresPerUnit, car.pos[1] * MetresPerUnit, car.pos[2] * MetresPerUnit);
  float throttle = (car.throttle_eff + 1) * 0.5f;
  if (car.engine_set == 0) {
    // A car file with no sound speed leaves the sample at its recorded pitch.
    if (car.sound_rpm > 0) voice_set_pitch(e, car.rpm / car.sound_rpm);
    voice_set_volume(e, throttle * (viewed ? SingleViewedGain : SingleOtherGain));
  } else {
    voice_set_volume(e, throttle * (viewed ? SetViewedGain : SetOtherGain));
    voice_set_pitch(e, car.rpm * SetPitchPerRpm);
    voice_set_crossfade(e, engine_crossfade(car.rpm));
  }
  voice_set_ref_distance(e, EngineRefDistance);
}

void update_sound_cues_for(int32_t view_slot, bool free_camera) {
  if (!SoundEnabled) return;
  for (int32_t k = 0; k < CarCount && k < MaxCars; k++) {
    CarState* car = &Cars[k];
    if (WarningSound >= 0 && k == view_slot) lane_warning(*car);
    if (SkidSound >= 0 && k == view_slot) tyre_squeal(car, free_camera);
    if (car->engine_sound >= 0) engine(*car, k == view_slot);
  }
  const float* p = Camera.CameraPos;
  set_listener(p[0] * MetresPerUnit, p[1] * MetresPerUnit, p[2] * MetresPerUnit, Camera.CameraOrient);
  sound_frame();
}

void update_sound_cues() { update_sound_cues_for(ViewSlot, FreeCameraOn); }
