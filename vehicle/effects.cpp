// The tyre-mark ring and the particle table, and the particles' motion.
#include "vehicle/effects.h"

#include <cmath>

#include "common/random.h"
#include "common/vecmath.h"

SkidSegment SkidRing[SkidRingSize];
int32_t SkidRingCount = 0;
int32_t SkidRingNext = 0;
Particle Particles[ParticleLimit];
int32_t ParticleCount = 0;

// 2 pi as the single-precision constant the angle reduction uses.
static const float TwoPi = 6.2831855f;

void clear_effects() {
  SkidRingCount = 0;
  SkidRingNext = 0;
  // Every entry written now, so the ring's pages are resident from the start
  // of the drive rather than taken one by one as the marks of hours fill it.
  for (SkidSegment& s : SkidRing) s = SkidSegment{};
  ParticleCount = 0;
  for (Particle& p : Particles) p.active = 0;
}

void commit_skid_segment(SkidMark* mark) {
  if (mark->state == 2) {
    if (SkidRingCount < SkidRingSize) {
      SkidRing[SkidRingCount++] = mark->segment;
    } else {
      SkidRing[SkidRingNext] = mark->segment;
      SkidRingNext = (SkidRingNext + 1) % SkidRingSize;
    }
  }
  mark->state = 0;
}

void spawn_particle(float x, float y, float z, float vx, float vy, float vz, float size,
                    float lifetime, uint32_t colour) {
  if (ParticleCount >= ParticleLimit) return;
  for (Particle& p : Particles) {
    if (p.active) continue;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    // m/s to world units per second.
    p.velocity[0] = vx * UnitsPerMetre;
    p.velocity[1] = vy * UnitsPerMetre;
    p.velocity[2] = vz * UnitsPerMetre;
    p.size = size;
    p.lifetime = lifetime;
    p.age = 0.0f;
    p.colour = colour;
    // A random start angle within +-2 pi and a spin within +-0.2 pi rad/s.
    int r = draw_random();
    p.angle = float(r % 2000 - 1000) * 0.006283186f;
    int r2 = draw_random();
    p.spin = float(r2 % 2000 - 1000) * 0.0006283185f;
    p.active = 1;
    ParticleCount++;
    return;
  }
}

void update_particles(float dt) {
  for (Particle& p : Particles) {
    if (!p.active) continue;
    p.age += dt;
    if (p.age >= p.lifetime) {
      p.active = 0;
      ParticleCount--;
      continue;
    }
    // Moves with its velocity, which the air slows by 3/s of itself.
    for (int k = 0; k < 3; k++) {
      p.position[k] += dt * p.velocity[k];
      p.velocity[k] -= 3.0f * dt * p.velocity[k];
    }
    p.angle = std::fmod(p.angle + p.spin * dt, TwoPi);
  }
}
