// One drive: loading the scenario, the cars and the shared assets, the main
// loop with its frame clock, and the teardown in reverse order.
#pragma once
#include "app/application.h"

#include <cstdint>

// Session state.
extern bool Running;             // the main loop runs while this is true; Escape clears it
extern bool FirstFrame;          // true until the first frame has been presented (run_frame clears it)
extern int32_t DriverSlot;  // slot of the test driver's car; always 0
extern int32_t ViewSlot;    // car that camera, sound cues, HUD and drive log follow; the simulation step sets it to DriverSlot
extern int32_t DriverCatalogueIndex;  // catalogue entry of the driver's car (0 when CarName matches none)
// Handles of the session's shared meshes and sounds; -1 while not loaded.
extern int32_t CockpitMesh;  // "stdstuff\cpit\cpit.mox"; loaded, never drawn
extern int32_t PylonMesh;    // "stdstuff\pylon.mox"
extern int32_t SignMesh;     // "stdstuff\Ql_schild_empty.mox"
extern int32_t WarningSound;   // "stdstuff\warning.wav", looping
extern int32_t SkidSound;      // "stdstuff\skid_small.wav", looping
extern int32_t CrashSounds[6];  // "stdstuff\bum3_a.wav" ... "stdstuff\bum8_a.wav", one-shot

// Frame clock.
extern float FrameTime;        // s: mean of the last two frame durations, at most 1; the time step
extern uint32_t LastFrameMs;   // ms: duration of the current frame as measured (advances the drive log's clock)
extern uint32_t FramesDone;    // main-loop passes completed in this run

// Development option --fixed-frame-ms: every frame lasts exactly this many ms
// of the virtual clock (plat_clock_set_virtual); 0 = the real clock.
extern uint32_t FixedFrameMs;
// Development option --frames: the drive ends after this many frames, as if
// Escape were held at the poll of the last one; 0 = only Escape ends it.
extern uint32_t FrameLimit;
// Option --ffb-log: the force-feedback CSV file of the drive; null = none.
extern const char* ForceFeedbackLogPath;

// Smoothed frame time in seconds from this frame's duration d and the previous
// one (ms): their sum as an unsigned 32-bit number times 0.0005, rounded once
// to single precision, capped at 1 s.
float smoothed_frame_time(uint32_t d, uint32_t previous);

// Runs one drive for the request; returns after the teardown, or early when
// loading fails.
void run_session(const SessionRequest& request);
// The main loop alone: frame clock (the previous duration starts at 20 ms),
// controller poll, Escape, the frame. Runs while Running; Escape held at a
// poll (or the poll of frame FrameLimit) ends the loop after that frame completes;
// so does the frame in which the driver's car passes the end of an open road
// (with the line "End of the road at X m: the drive ends", X the track length).
// After the loop, when time steps were cut to 1 s, one line: "Frames up to N ms
// were cut to 1000 ms: the simulation ran slower than real time (K frames, S s
// not simulated)".
void run_main_loop();
