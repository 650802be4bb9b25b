// Crash sounds of the vehicle model on the sound system's voices.
#include "app/crash_sounds.h"

#include "app/session.h"
#include "sound/voices.h"

void play_crash_sound_on_voices(const CrashSoundRequest& r) {
  if (r.crash_sound < 0 || r.crash_sound >= 6) return;
  int32_t v = voice_start(CrashSounds[r.crash_sound], 0, VOICE_POSITIONAL);
  if (v < 0) return;
  voice_set_position(v, r.position[0], r.position[1], r.position[2]);
  voice_set_ref_distance(v, r.ref_distance);
  voice_set_volume(v, r.volume);
}
