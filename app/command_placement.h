// Where the experimenter's keyboard commands put the cars: the jump to the
// start of a track section (with the lead car ahead in the lane profile's
// lane) and the viewed car set back onto the road. Distances are world units
// (dm); a track point's frame has the columns lateral, up and forward.
#pragma once
#include <cstdint>

// The section jump to section k (1 ... 10): the viewed car 250 m before the
// section start, on the lane profile's lane there when a lead car drives, and
// the lead car one viewed-car length plus AutoDist ahead in the same lane.
// Both stand still in first gear. A place before the start of the track is
// wrapped back by the track length on a closed track and is the road's
// beginning on an open one; on an open road a place at or beyond its end
// leaves the cars where they are, with a line.
void jump_to_section(int32_t k);

// The viewed car back onto the road: on the centre line at the even track
// point at or before its cursor index; with the free camera on, at the camera
// position and orientation instead, after which the free camera ends.
void put_car_back_on_road();
