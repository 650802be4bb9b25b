// The two cars of the world as designs, and their parameter file text.
#pragma once
#include <string>

#include "tools/worldgen/cars.h"

namespace worldgen {

// The driver's car "kzl": a mid-size front-wheel-drive saloon.
CarDesign kzl_design();
// A second car of the same class, "vtr": heavier, rear-wheel drive, more torque.
CarDesign vtr_design();

// The parameter file text (lines end in "\n"; written as CR LF), in the
// order and number format the simulator writes it back.
std::string car_file_text(const CarDesign& car);

}  // namespace worldgen
