// A car's body and wheel meshes, and the writing of its whole folder.
#pragma once

#include "tools/worldgen/cars.h"
#include "tools/worldgen/mesh_builder.h"
#include "tools/worldgen/output.h"

namespace worldgen {

MeshBuilder car_body_mesh(const CarDesign& car);
// Wheel centred at the origin, axle along x; left wheels show their rim on -x.
MeshBuilder car_wheel_mesh(const CarDesign& car, bool left);

// Writes the whole car folder.
bool write_car(WorldOutput* out, const CarDesign& car);

}  // namespace worldgen
