// The cars' start positions on the loaded track at the beginning of a drive.
#pragma once

// Puts every car in use on the track's centre line at a standstill: the
// highest slot (the lead car) at the last point at most 150 m before the end
// of the track's distance range, each lower slot one car length plus AutoDist
// behind the car above it, front axle on the line, oriented with the road.
void place_session_cars();
