// The cameras: the follow camera (driver's eye, chase, bonnet) that tracks the
// viewed car after each simulation step, and the free camera the experimenter
// flies around a target with the mouse while the simulation is frozen. Both
// move Camera (graphics/device.h).
#pragma once
#include <cstdint>

extern bool FreeCameraOn;         // the free camera replaces the simulation step
extern float FreeCamTarget[3];    // world units: the point the free camera looks at and orbits
extern float FreeCamDistance;     // world units: orbit distance kept between frames; 0 = not yet set

// Driver's eye (mode 0), chase (1) or bonnet (2) camera for the car in slot
// view_slot, by CameraMode; any other mode leaves the camera unchanged. The
// chase camera drags the car's chase anchor behind it.
void update_follow_camera(int32_t view_slot);

// One frame of the free camera from the mouse motion and buttons of the last
// poll: orbit (no button), zoom (left), look around (left + right), pan
// (right), dolly (middle). Refreshes the cars' track cursors first.
void update_free_camera();

// The V command: switches the free camera on or off; switched on, it aims at
// the car in slot 0 from where the follow camera left the camera.
void toggle_free_camera();

// Run set-up: free camera off, stored orbit distance cleared.
void reset_cameras();
