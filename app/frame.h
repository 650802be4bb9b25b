// One pass of the main loop after the frame clock and the controller poll:
// the stages of a frame in their order, each timed with the shared interval
// timer (elapsed_ms) for the debug HUD.
#pragma once
#include <cstdint>

// Stage times of the last frame, ms.
extern uint32_t SimTime;       // simulation step and camera update (keyboard commands excluded)
extern uint32_t CarsTime;      // drawing the cars
extern uint32_t SoundTime;     // sound cues and mixer update
extern uint32_t HudTime;       // the HUD
extern uint32_t ParticleTime;  // the renderer's last measured stage plus drawing the particles
extern uint32_t PresentTime;   // the renderer's measured stage plus presenting the frame

// Runs the stages; once the picture is presented, FirstFrame is false.
void run_frame();
