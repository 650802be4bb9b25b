// Crash sounds of hull points that hit the world: the choice of sound, its
// position and its volume from the size of the velocity change.
#include "vehicle/crash_sound.h"

#include <algorithm>

#include "common/vecmath.h"

static CrashSoundWatcher Watcher = nullptr;
static CrashSoundPlayer Player = nullptr;

CrashSoundRequest crash_sound_for_hull_hit(const float hit[3], float dv_magnitude) {
  CrashSoundRequest r;
  // A harder knock (16 m/s or more) takes the heavier sample.
  r.crash_sound = dv_magnitude < 16.0f ? 0 : 1;
  for (int k = 0; k < 3; k++) r.position[k] = MetresPerUnit * hit[k];
  r.ref_distance = 40.0f;
  // Silent at 3.5 m/s, full at 13.5 m/s and above.
  r.volume = std::min(1.0f, (dv_magnitude - 3.5f) * 0.1f);
  return r;
}

void start_crash_sound(const float hit[3], float dv_magnitude) {
  play_crash_sound(crash_sound_for_hull_hit(hit, dv_magnitude));
}

void play_crash_sound(const CrashSoundRequest& request) {
  if (Watcher) Watcher(request);
  if (Player) Player(request);
}

void set_crash_sound_player(CrashSoundPlayer player) { Player = player; }

void set_crash_sound_watcher(CrashSoundWatcher watcher) { Watcher = watcher; }
