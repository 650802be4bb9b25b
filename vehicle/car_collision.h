// Car-to-car collision: the body-box overlap test with its contact point and
// the separation of the car being stepped from every car in a lower slot.
// Positions are world units (0.1 m).
#pragma once
#include <cstdint>

struct CarState;

// Whether the body boxes of a and b overlap: the faces of the lower-slot car's
// box are clipped against the half-spaces of the higher-slot car's box (a point
// on a plane counts as outside). On overlap, contact receives the area-weighted
// centroid of the clipped faces (world coordinates); otherwise it is left
// alone. Symmetric in a and b; false for two cars in the same slot.
bool car_box_overlap(const CarState* a, const CarState* b, float contact[3]);

// Moves car c back out of the lower-slot car o whose box it overlaps, with
// first_contact the contact point found at the overlapping start position:
// bisection along the line between the two cars' centres, at most 17 passes,
// ending at the first non-overlapping pass from pass 8 on. Only c's pos
// changes. contact receives the point where the momentum exchange acts.
// Returns the number of bisection passes run.
int32_t separate_cars(CarState* c, const CarState* o, const float first_contact[3], float contact[3]);

// The car-to-car step of a physics step: car tests itself against every car in
// use in a lower slot; on overlap it separates itself and exchanges momentum
// with the other car. A car in slot 0 does nothing.
void collide_with_lower_cars(CarState* car);
