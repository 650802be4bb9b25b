// The cars' start positions on the loaded track at the beginning of a drive.
#pragma once

// Puts every car in use on the track's centre line at a standstill, front
// axle on the line, oriented with the road. On a closed track the highest
// slot (the lead car) stands at the last point at most 150 m before the end
// of the track's distance range (just before the lap line), each lower slot
// one car length plus AutoDist behind the car above it. On an open road the
// driver's car (slot 0) stands at its beginning (distance 0) and each higher
// slot one car length (its own) plus AutoDist further along.
void place_session_cars();
