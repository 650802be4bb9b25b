// Headless test drives of one car on a flat test ground with the real
// physics step: acceleration, top speed, braking, the skid pad and the gear
// changes. Speeds in km/h, distances in metres, times in seconds.
#pragma once
#include <vector>

struct CarState;

struct GearChange {
  int from, to;
  float speed_kmh;
};

struct CarFigures {
  float zero_to_100_s;           // -1 when 100 km/h is not reached within 60 s
  float top_speed_kmh;
  float braking_100_m;           // -1 when 100 km/h is not reached
  float skid_pad_g;              // largest steady lateral acceleration on the circle, in g
  float skid_pad_speed_kmh;      // the speed at which it was held
  float rest_speed_kmh;          // after 10 s at rest without input
  std::vector<GearChange> shifts;  // under full throttle from rest
};

// Frame time of the runs unless asked otherwise, s.
const float CarRunStep = 0.01f;
// Radius of the skid pad circle, m.
const float SkidPadRadius = 40.0f;

// Runs every test drive with a copy of fresh (a car as created, in slot 0)
// on the loaded flat ground, starting at (x, z) world units heading +z with
// room ahead of at least 5 km. The inputs change once per frame of frame_s
// seconds, and each frame is stepped as the simulator steps it (in equal
// parts when it is longer than the longest physics step).
CarFigures run_car_tests(const CarState& fresh, float start_x, float start_z, float frame_s = CarRunStep);

