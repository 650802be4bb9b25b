/*
 * Tests for the shared skid mark ring (SkidRing, SkidRingCount, SkidRingNext) and particle pool
 * (Particles, ParticleCount). That state is global and outlives each test, so every test calls
 * clear_effects first. Tests that check random values call reset_random_for_tests so the draws are
 * predictable. commit_skid_segment adds to the ring, spawn_particle fills the pool, and
 * update_particles ages, moves and ends particles.
 */
#include "common/random.h"
#include "common/vecmath.h"
#include "vehicle/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// State 2 is the one state the tests show being committed; the tag in normal[0] shows which ring
// slot holds which segment.
SkidMark open_mark(float tag) {
  SkidMark m{};
  m.state = 2;
  m.segment.normal[0] = tag;
  return m;
}

TEST(SkidRing, CommitsOnlyOpenSegmentsAndAlwaysClearsTheState) {
  clear_effects();
  // States 0 and 1 add nothing to the ring, yet their state is still reset to 0.
  for (int16_t state : {0, 1}) {
    SkidMark m{};
    m.state = state;
    commit_skid_segment(&m);
    EXPECT_EQ(m.state, 0);
  }
  EXPECT_EQ(SkidRingCount, 0);
  SkidMark m = open_mark(5.0f);
  commit_skid_segment(&m);
  EXPECT_EQ(m.state, 0);
  EXPECT_EQ(SkidRingCount, 1);
  EXPECT_EQ(SkidRing[0].normal[0], 5.0f);
}

// The ring fills over hours of tyre marks; pages that became resident only
// as the marks reached them grew the program's memory for as long.
TEST(SkidRing, ClearingMakesTheWholeRingResident) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  // first rounds the ring start up to a page boundary and end rounds its end down, so madvise
  // touches only whole pages inside the ring; with 4096-byte pages a start of 0x1010 gives first =
  // 0x2000.
  uintptr_t first = (reinterpret_cast<uintptr_t>(SkidRing) + page - 1) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(SkidRing) + sizeof SkidRing) / page * page;
  ASSERT_GT(end, first);
  // Hand the ring's own pages back to the system, as they are before a drive.
  ASSERT_EQ(madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED), 0);
  clear_effects();
  std::vector<unsigned char> in_core((end - first) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(first), end - first, in_core.data()), 0);
  size_t resident = 0;
  // Bit 0 of each mincore byte marks a resident page, so every page must count after
  // clear_effects.
  for (unsigned char c : in_core) resident += c & 1;
  EXPECT_EQ(resident, in_core.size());
}

TEST(SkidRing, A4097thSegmentOverwritesTheOldestInOrder) {
  clear_effects();
  // Tags 0 ... 4095 fill the ring exactly, and the next index wraps to 0, so the next commit
  // replaces tag 0 while slot 1 still holds tag 1.
  for (int i = 0; i < SkidRingSize; i++) {
    SkidMark m = open_mark(float(i));
    commit_skid_segment(&m);
  }
  EXPECT_EQ(SkidRingCount, 4096);
  EXPECT_EQ(SkidRingNext, 0);
  SkidMark m = open_mark(-1.0f);
  commit_skid_segment(&m);
  EXPECT_EQ(SkidRing[0].normal[0], -1.0f);
  EXPECT_EQ(SkidRing[1].normal[0], 1.0f);
  m = open_mark(-2.0f);
  commit_skid_segment(&m);
  EXPECT_EQ(SkidRing[1].normal[0], -2.0f);
  EXPECT_EQ(SkidRingCount, 4096);
  EXPECT_EQ(SkidRingNext, 2);
  // Once around the ring the overwrite index wraps from 4095 to 0.
  for (int i = 2; i < SkidRingSize; i++) {
    SkidMark k = open_mark(0.0f);
    commit_skid_segment(&k);
  }
  EXPECT_EQ(SkidRingNext, 0);
  clear_effects();
  EXPECT_EQ(SkidRingCount, 0);
  EXPECT_EQ(SkidRingNext, 0);
}

TEST(Particles, SpawnStoresVelocityInWorldUnitsAndDrawsAngleThenSpin) {
  clear_effects();
  reset_random_for_tests();
  // The stored velocity is ten times the arguments: 0.5, -1, 2 become 5, -10, 20.
  spawn_particle(1, 2, 3, 0.5f, -1.0f, 2.0f, 0.7f, 4.0f, 0x123456);
  const Particle& p = Particles[0];
  ASSERT_TRUE(p.active);
  EXPECT_EQ(ParticleCount, 1);
  EXPECT_EQ(p.position[0], 1.0f);
  EXPECT_EQ(p.position[2], 3.0f);
  EXPECT_EQ(p.velocity[0], 5.0f);
  EXPECT_EQ(p.velocity[1], -10.0f);
  EXPECT_EQ(p.velocity[2], 20.0f);
  EXPECT_EQ(p.size, 0.7f);
  EXPECT_EQ(p.lifetime, 4.0f);
  EXPECT_EQ(p.age, 0.0f);
  EXPECT_EQ(p.colour, 0x123456u);
  // The first two values of the sequence are 1425 and 9782.
  EXPECT_FLOAT_EQ(p.angle, float(1425 % 2000 - 1000) * 0.006283186f);
  // The spin uses the second draw, scaled by a tenth of the angle's factor.
  EXPECT_FLOAT_EQ(p.spin, float(9782 % 2000 - 1000) * 0.0006283185f);
}

TEST(Particles, The2049thIsDroppedWithoutDrawingAndAFreedEntryIsReused) {
  clear_effects();
  // Particle i lives 1 + i seconds, so a 1-second update ends only particle 0.
  for (int i = 0; i < ParticleLimit; i++) spawn_particle(float(i), 0, 0, 0, 0, 0, 1, 1.0f + float(i), 0);
  EXPECT_EQ(ParticleCount, 2048);
  reset_random_for_tests();
  spawn_particle(-1, 0, 0, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(ParticleCount, 2048);
  // Getting the first sequence value back shows the spawn into a full pool drew nothing.
  EXPECT_EQ(draw_random(), 1425) << "a dropped particle draws no random values";
  for (const Particle& p : Particles) EXPECT_NE(p.position[0], -1.0f);
  // Particle 0 (lifetime 1 s) ends after 1 s; the next spawn takes its entry.
  update_particles(1.0f);
  EXPECT_EQ(ParticleCount, 2047);
  EXPECT_FALSE(Particles[0].active);
  spawn_particle(-1, 0, 0, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(Particles[0].position[0], -1.0f);
  EXPECT_EQ(ParticleCount, 2048);
}

TEST(Particles, UpdateMovesThenSlowsAndWrapsTheAngleKeepingItsSign) {
  clear_effects();
  spawn_particle(0, 0, 0, 1.0f, 0, 0, 1, 10, 0);
  Particle& p = Particles[0];
  p.angle = -6.0f;
  p.spin = -1.0f;
  update_particles(0.1f);
  EXPECT_FLOAT_EQ(p.age, 0.1f);
  EXPECT_FLOAT_EQ(p.position[0], 1.0f);   // 10 units/s for 0.1 s, before slowing
  EXPECT_FLOAT_EQ(p.velocity[0], 7.0f);   // 10 - 3 x 0.1 x 10
  // -6 plus -1 × 0.1 gives -6.1; fmod keeps the sign of a negative angle.
  EXPECT_FLOAT_EQ(p.angle, std::fmod(-6.1f, 6.2831855f));
  p.angle = -6.2f;
  update_particles(0.1f);
  EXPECT_LT(p.angle, 0.0f);
  // -6.2 - 0.1 = -6.3 passes a full turn and wraps to about -0.017, still negative.
  EXPECT_NEAR(p.angle, -6.3f + 6.2831855f, 1e-5);
}

TEST(Particles, ClearEndsEveryParticle) {
  clear_effects();
  for (int i = 0; i < 5; i++) spawn_particle(0, 0, 0, 0, 0, 0, 1, 1, 0);
  clear_effects();
  EXPECT_EQ(ParticleCount, 0);
  // Clearing resets each slot's active flag, not only the count.
  for (const Particle& p : Particles) EXPECT_FALSE(p.active);
}

}  // namespace
