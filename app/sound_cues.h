// The sound cues of a frame: the state of the cars turned into voice
// parameters (lane-departure warning, tyre squeal, engine sound) and the
// listener at the camera, followed by the mix.
#pragma once
#include <cstdint>

// Voice of the playing lane-departure warning, -1 when none.
extern int32_t WarningVoice;

// Per frame, after the cars are drawn. Does nothing while sound is disabled.
void update_sound_cues();
// The same for a given viewed car and free-camera state (the warning, the
// squeal and the louder engine follow the viewed car; the free camera
// silences the squeal).
void update_sound_cues_for(int32_t view_slot, bool free_camera);

// Crossfade position 0 ... 3 of a four-sample engine set at an engine speed
// (rpm): idle at 800, low at 1500, mid at 4000, high from 6000 on.
float engine_crossfade(float rpm);
