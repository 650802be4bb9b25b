// Curve data of the loaded track, derived from its geometry at load.
#pragma once

// Curve radii, their smoothing, apexes and curve classes of the loaded track.
void compute_track_curves();
