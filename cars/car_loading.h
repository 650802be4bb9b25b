// Making the cars of a session: a car's assets from its folder, a fresh car
// slot from a catalogue entry, and putting a car on the road at a standstill.
#pragma once
#include <cstdint>

struct CarSpec;
struct CarState;

// Loads the body and wheel meshes, the shadow texture and the engine sound of
// a car whose spec is set. Missing assets stay -1 (or null).
void load_car_assets(CarState* car);
// Builds car slot slot (0 ... 7) from catalogue entry spec: clears it, loads
// its assets, sets the start values and derives the set-up values. True.
bool create_car(int32_t slot, CarSpec* spec);
// Puts a car on the road at a standstill: position (x, y, z) in world units,
// orientation orient (columns lateral, up, forward), at track point
// track_point, in first gear with the brake held.
void place_car(CarState* car, float x, float y, float z, const float orient[9], int32_t track_point);
