// What the stages of load_scenario share (scenario.cpp runs them in order;
// the helpers are in scenario_load.cpp). Not for use outside the scenario
// loader.
#pragma once
#include <cstdint>

#include "common/binary_reader.h"

// Builds a path into out[256]; false when it would not fit.
bool scenario_path(char* out, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// The debug line for a scenario file that is damaged (short, absurd counts,
// references outside its tables).
void report_damaged_file(const char* path);

// The twelve header values of the .qad file.
struct QadHeader {
  int32_t cols, rows;           // Q2, Q3
  int32_t cells, quads;         // Q4, Q5
  int32_t textures;             // Q6
  int32_t object_type_total;    // Q7
  int32_t normals;              // Q8
  int32_t placed_object_total;  // Q10
  int32_t surface_types;        // Q11
};
