// The car catalogue (every car folder under "Autos" with a readable parameter
// file) and the making of the cars of a session from it: assets, set-up
// values derived from the parameter set, and placement on the road.
#pragma once
#include <cstdint>

#include "cars/car_spec.h"

struct CarState;

const int32_t MaxCatalogueCars = 128;

// Parameter sets, filled from index 0 in scan order; live for the whole run.
extern CarSpec CarCatalogue[MaxCatalogueCars];
// Entries filled.
extern int32_t CarCatalogueCount;
// For each filled entry a reference to it; the catalogue index is the position here.
extern CarSpec* CarCatalogueList[MaxCatalogueCars];

// Fills the catalogue from the folders under "Autos", in the order the folder
// listing gives them; at most 128 entries. Once at start-up.
void scan_cars();

// Loads the body and wheel meshes, the shadow texture and the engine sound of
// a car whose spec is set. Missing assets stay -1 (or null).
void load_car_assets(CarState* car);

// Builds car slot slot (0 ... 7) from catalogue entry spec: clears it, loads
// its assets, sets the start values and derives the set-up values. True.
bool create_car(int32_t slot, CarSpec* spec);

// Derives the car's set-up values (geometry, suspension, mass, tyres, body
// box, engine and gearbox) from its parameter set, scale, slot and body mesh.
// Repeated after every live parameter edit; the motion state is untouched.
void apply_car_spec(CarState* car);

// Puts a car on the road at a standstill: position (x, y, z) in world units,
// orientation orient (columns lateral, up, forward), at track point
// track_point, in first gear with the brake held.
void place_car(CarState* car, float x, float y, float z, const float orient[9], int32_t track_point);
