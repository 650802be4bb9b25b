// Crash sounds of hull points that hit the world and of cars that hit each
// other: which of the session's crash sounds plays, where and how loud, and
// the one way every request takes to be played.
#pragma once
#include <cstdint>

// One crash sound to play: crash_sound is the index into the session's six
// crash sounds ("bum3_a.wav" ... "bum8_a.wav"), positioned mono, not looped.
struct CrashSoundRequest {
  int32_t crash_sound;   // hull hits: 0 "bum3_a.wav", 1 "bum4_a.wav"; car contacts: 2 ... 5 "bum5_a.wav" ... "bum8_a.wav"
  float position[3];     // metres, world axes
  float ref_distance;    // metres at which the sound plays at full volume
  float volume;          // 0 ... 1
};

// The sound of a hull point hitting the world at hit (world units) with a
// velocity change of dv_magnitude m/s (above 4 m/s when called).
CrashSoundRequest crash_sound_for_hull_hit(const float hit[3], float dv_magnitude);

// Plays the hull crash sound for a hit at hit (world units).
void start_crash_sound(const float hit[3], float dv_magnitude);

// Plays one crash sound request (hull hits and car contacts alike) through
// the installed player.
void play_crash_sound(const CrashSoundRequest& request);

// The player of crash sound requests (null: none). The session installs the
// sound system's player: the vehicle model cannot reach the voices itself.
using CrashSoundPlayer = void (*)(const CrashSoundRequest& request);
void set_crash_sound_player(CrashSoundPlayer player);

// Receives every crash sound request that play_crash_sound gets (null: none).
// Tests watch the requests through it; it plays nothing itself.
using CrashSoundWatcher = void (*)(const CrashSoundRequest& request);
void set_crash_sound_watcher(CrashSoundWatcher watcher);
