// Crash sounds that the vehicle model asks for, played on the session's
// six crash sounds as one-shot positional voices.
#pragma once
#include "vehicle/crash_sound.h"

// Starts the request's crash sound at its position, reference distance and
// volume; nothing when the sound is missing or no voice is free.
void play_crash_sound_on_voices(const CrashSoundRequest& request);
