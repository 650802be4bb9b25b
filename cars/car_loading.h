// Making the cars of a session: a car's assets from its folder, a fresh car
// slot from a catalogue entry, and putting a car on the road at a standstill.
#pragma once
#include <cstdint>

struct CarSpec;
struct CarState;

// Loads the body and wheel meshes, the shadow texture and the engine sound of
// a car whose spec is set. Missing assets stay -1 (or null).
void load_car_assets(CarState* car);
// The start values of a fresh car of spec in slot (0 ... 7), without assets
// (no meshes, no engine sound): cleared, upright, in first gear at 1000 rpm.
// The set-up values follow from apply_car_spec.
void init_car_state(CarState* car, CarSpec* spec, int32_t slot);
// Builds car slot slot (0 ... 7) from catalogue entry spec: its start values
// (init_car_state), its assets, and the set-up values derived from both. True.
bool create_car(int32_t slot, CarSpec* spec);
// Puts a car on the road at a standstill: position (x, y, z) in world units,
// orientation orient (columns lateral, up, forward), at track point
// track_point, in first gear with the brake held.
void place_car(CarState* car, float x, float y, float z, const float orient[9], int32_t track_point);
