// The sound system's life and the software mixer: set-up and release of the
// stream output, the session's start and end, and once per frame the mix of
// every playing voice into the stretch of the stream buffer just played.
#pragma once
#include <cstdint>

extern bool SoundEnabled;  // true at program start; false after a failed set-up
// Sources or the listener jumped: the next mix takes the new ear delays at
// once instead of sweeping through them (no Doppler sweep). Set through
// sound_restart_engine.
extern bool EngineSoundRestart;
// A car or the camera jumped (placed, put back, respawned): see EngineSoundRestart.
void sound_restart_engine();
// Write position in the stream buffer, frames; -1 before the first mix.
extern int32_t MixWritePos;

const int32_t StreamFrames = 4096;  // frames in the looping stream buffer

// Opens the output and starts the buffer looping; false leaves sound disabled
// for the run (one debug line says why; the drive runs silent). Does nothing
// and returns true when sound is already disabled.
bool sound_init();
void sound_release();
// Starts (or restarts) the stream buffer.
void sound_session_start();
// End of a session: frees every sound and voice, stops the buffer.
void sound_free_all();
// Once per main-loop pass, after all voice and listener changes of the pass:
// the parameter update of changed voices, then the mix.
void sound_frame();

// Mixes n frames (1 ... 4096) of every active, unmuted voice into acc (n
// left/right pairs, added to what is there; 4096 = one sample at full
// volume), ramping each voice's current values toward its targets. Voices
// that reach their end stop.
void mix_voices(int32_t n, int64_t* acc);
