// Drawing the tyre marks and the particles through the world vertex batch.
// The stores belong to the vehicle model; the frame hands them in.
#pragma once
#include <cstdint>

#include "graphics/world_vertex.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

// The committed tyre-mark segments (ring entries 0 ... ring_count - 1, drawn
// in entry order), then the open segment of every wheel in state 2 of the
// cars 0 ... car_count - 1. Nothing at all while the ring is empty.
void draw_skid_marks(const SkidSegment* ring, int32_t ring_count, const CarState* cars, int32_t car_count);

// The live particles of a table of table_size entries (active_count of them
// live; nothing is drawn when it is 0), as sprites facing the camera that grow
// and fade with age.
void draw_particles(const Particle* particles, int32_t table_size, int32_t active_count);

// The six vertices of one tyre-mark segment: (A, B, C) and (A, C, D), u 1 on
// the A-D side and 0 on the B-C side, v 0.
void skid_segment_vertices(const SkidSegment& s, WorldVertex out[6]);

// The six vertices of one particle seen by a camera with lateral axis R and
// up axis U: two triangles of the sprite, grown by 3 sqrt(l) + 1 and faded
// over its life l = age / lifetime.
void particle_vertices(const Particle& p, const float R[3], const float U[3], WorldVertex out[6]);
