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
