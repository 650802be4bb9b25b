// Tyre-mark records (the quad of one mark strip and each wheel's open mark,
// kept in the car from step to step) and the traces the wheels leave at the
// end of a physics step: tyre marks, tyre smoke and dust. Positions are world
// units (0.1 m).
#pragma once
#include <cstdint>

struct CarState;

struct SkidCorner {
  float pos[3];
  uint32_t colour;  // black with the opacity in the top byte (0xAA000000)
};

struct SkidSegment {
  float normal[3];       // normal of the ground triangle under the segment's start
  SkidCorner corner[4];  // A start-left, B start-right, C end-right, D end-left
};

struct SkidMark {
  int16_t state;          // 0 no mark, 1 started (first point known), 2 a segment is open
  const float* tri;       // normal-table entry of the ground triangle where the open segment started
  SkidSegment segment;    // the open segment
  float dir[3];           // unit direction of travel when the segment was opened
  float start[3];         // contact point (without lift) where the segment started
};

// Opacity of a tyre mark at skid intensity s (> 0.5): min(0.7, (s - 0.4) x 1.6666).
float skid_mark_intensity(float s);

// The traces of a step of dt seconds, after the skid intensities are known:
// first tyre marks and smoke for wheels 0 ... 3, then dust for wheels 0 ... 3
// (that order fixes the random values each gets). car->contact_point holds the
// wheels' new contact points, prev_contact those before the step. From the
// surface type under each wheel: dust_rate[i] its dust rate (hundredths x 0.01,
// 0 without ground) and marks[i] whether it takes tyre marks and smoke.
void leave_wheel_traces(CarState* car, const float prev_contact[4][3], const float dust_rate[4], const bool marks[4],
                        float dt);
