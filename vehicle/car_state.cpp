// The car table.
#include "vehicle/car_state.h"

CarState Cars[MaxCars];
int32_t CarCount;
