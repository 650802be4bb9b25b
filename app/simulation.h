// The simulation step of a frame: controls of every car, the physics step and
// track cursor of every car, the start release, the drive log line and the
// respawn of cars that lost the road.
#pragma once

// One step of all cars by FrameTime: a frame longer than MaxStepTime runs as
// equal steps of at most MaxStepTime (controls, physics, track cursors and
// particles each step); the drive log gets one line per frame.
void simulation_step();
// Sets the car in slot back onto the road at its cursor's track point, 2.5 m
// to the right of the centre line, standing on its wheels, oriented with the
// road (the respawn of a car whose RespawnTimer passed 10).
void respawn_car(int slot);
