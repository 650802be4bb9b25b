// Drawing one car: its body with the brake-light glow and the shade of the
// scenario's shadow map, its shadow on the ground under the wheels, and its
// four wheels turned by spin, steering and tilt.
#pragma once
#include <cstdint>

#include "graphics/world_vertex.h"
#include "vehicle/car_state.h"

// The glow after a frame of frame_time seconds: it rises by 10/s while the
// brake is above 0.2 and falls by 5/s otherwise, within 0 ... 1.
float next_brake_glow(float glow, float brake, float frame_time);

// The ground shadow's five vertices: the four corners (front-left,
// front-right, rear-left, rear-right) and the centre. contact holds the
// wheels' contact points in wheel order; box_min and box_max are the body
// mesh's box, whose lateral extent places the shadow sideways; lengthwise it
// is centred between the axles. Lifted 0.1 units along the ground normal.
void car_shadow_quad(const float contact[4][3], const float box_min[3], const float box_max[3],
                     WorldVertex out[5]);

// Orientation and position of wheel i (0 front-left, 1 front-right,
// 2 rear-left, 3 rear-right) as drawn.
void wheel_placement(const CarState& car, int32_t i, float orient[9], float pos[3]);

// Draws the car. brake_materials are the three body-mesh material numbers
// (counted from 1, <= 0: none) lit red by the brake-light glow, which this
// advances by frame_time seconds and keeps in car->brake_glow.
void draw_car(CarState* car, const int16_t brake_materials[3], float frame_time);
