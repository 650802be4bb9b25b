// The cars of one drive: which catalogue entry the driver gets, which cars
// join it, their creation slot by slot, the run settings that go into the car
// records, and their release at the end of the drive.
#pragma once
#include <cstdint>

// Catalogue index of the first entry whose folder name equals name without
// regard to case; 0 when none does.
int32_t find_catalogue_car(const char* name);

// CarCount = 2 with a lead car, else 1. Builds the list of catalogue entries
// of the driver's car class, shuffles it with the program's random sequence
// and creates the cars: slot 0 from driver_index, every further slot from the
// next list entry, cyclically. False when a car cannot be created.
bool create_session_cars(int32_t driver_index, bool lead_car);

// Writes the run settings into the cars: the driver's speed limit (MaxSpeed)
// and the lead-car slot's profile targets (first profile entries or their
// presets), whether or not a lead car drives.
void apply_run_settings_to_cars();

// Releases the shadow texture and the five meshes of every car in use, then
// CarCount = 0.
void release_session_cars();
