// The car table.
#include "vehicle/car_state.h"

CarState Cars[MaxCars];
int32_t CarCount;

void set_car_count(int32_t count) { CarCount = count; }
