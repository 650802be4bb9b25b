// The sky over the cleared frame: the cloud layer as one screen-space polygon
// fading into the fog towards the horizon, and the sun sprite.
#pragma once

// Cloud layer height (absolute y) and reach from the camera, world units.
const float CloudHeight = 2048.0f;
const float CloudRadius = 200000.0f;

// Draws the cloud polygon and, when it has a polygon and the sun is in view,
// the sun, into one new batch of the screen vertex buffer. fog_on fogs the
// clouds. Depth is neither tested nor written.
void draw_sky(bool fog_on);
