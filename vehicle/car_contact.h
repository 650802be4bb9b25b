// The momentum exchange between two touching cars through one contact force
// pair, and the crash sound it makes.
#pragma once
#include <cstdint>

#include "vehicle/crash_sound.h"

struct CarState;

// The sound of a contact at contact (world units) approached at approach m/s
// (above 0.6): the stronger pair from 12 m/s on, the weaker below, one of each
// pair by bit 4 of one draw_random value; volume 0.05 per m/s up to 1.
// crash_sound: 2 "bum5_a.wav" ... 5 "bum8_a.wav".
CrashSoundRequest car_crash_sound(const float contact[3], float approach);

// a is the car being stepped, b the other car, contact the contact point (world
// units). When the cars approach each other at the contact, a force pair along
// the line between their centres makes the contact points separate at half
// the approach speed; both cars' vel and ang_vel change. An approach above
// 0.6 m/s plays a crash sound (play_crash_sound).
void car_contact_response(CarState* a, CarState* b, const float contact[3]);
