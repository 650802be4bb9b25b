// The live parameter list of a car's parameter set and the number formats of
// the parameter file writer. All share one text buffer.
#pragma once
#include <cstdint>

struct CarState;

// Adds step units to parameter index (0 ... 32) of the car's parameter set and
// returns its display line; step 0 only shows it. The text lives in a buffer
// shared with the two formatters below, valid until the next call of any.
const char* edit_car_param(CarState* car, int32_t index, int32_t step);
// "%.4f" with trailing zeros and a bare trailing point removed.
const char* format_param_float(float value);
// "%i".
const char* format_param_int(int32_t value);
