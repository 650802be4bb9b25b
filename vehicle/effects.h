// The tyre-mark ring and the particle table: committed tyre-mark segments and
// the live smoke and dust particles, with the particles' motion. Positions are
// world units (0.1 m); the renderer reads both tables to draw them.
#pragma once
#include <cstdint>

#include "vehicle/tyre_marks.h"

const int32_t SkidRingSize = 4096;
const int32_t ParticleLimit = 2048;

struct Particle {
  int16_t active;     // non-zero while the particle lives
  float position[3];  // world units
  float velocity[3];  // world units per second
  float size;         // half-size at birth, world units
  float lifetime;     // s
  float age;          // s since birth
  float angle;        // rad, rotation of the sprite
  float spin;         // rad/s
  uint32_t colour;    // 0xAARRGGBB tint
};

// Committed segments: entries 0 ... SkidRingCount - 1 are in use; once the ring
// is full, SkidRingNext is the oldest entry, the next to be overwritten.
extern SkidSegment SkidRing[SkidRingSize];
extern int32_t SkidRingCount;  // 0 ... 4096
extern int32_t SkidRingNext;   // 0 ... 4095

extern Particle Particles[ParticleLimit];
extern int32_t ParticleCount;  // active particles

// Empties the ring and the particle table.
void clear_effects();
// Copies the mark's open segment into the ring when its state is 2 (a full
// ring overwrites its oldest entry); in every case the mark's state becomes 0.
void commit_skid_segment(SkidMark* mark);
// Starts one particle at world position (x, y, z) with velocity (vx, vy, vz)
// in m/s, half-size size (world units), lifetime in s and colour 0x00RRGGBB.
// Draws two random values (start angle and spin). Dropped when the table is full.
void spawn_particle(float x, float y, float z, float vx, float vy, float vz, float size,
                    float lifetime, uint32_t colour);
// Ages and moves every live particle by dt seconds; a particle at the end of
// its lifetime leaves the table.
void update_particles(float dt);
