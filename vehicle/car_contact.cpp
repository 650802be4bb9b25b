// The momentum exchange of two touching cars: one force pair along the line
// between their centres, scaled until the contact points separate at half the
// approach speed, and the crash sound.
#include "vehicle/car_contact.h"

#include <cmath>

#include "common/random.h"
#include "common/vecmath.h"
#include "vehicle/car_state.h"
#include "vehicle/rigid_body.h"

// The exchange acts as a force over this time (s); only the impulse matters.
static const float ContactTime = 0.1f;
// The contact points separate at half the approach speed: the approach speed
// changes by 1.5 times itself.
static const float ApproachChange = 1.5f;
// Contact levers keep a third of their height, so a push tips the bodies less.
static const float LeverHeightShare = 0.333f;

CrashSoundRequest car_crash_sound(const float contact[3], float approach) {
  CrashSoundRequest s;
  bool bit = (draw_random() & 16) != 0;
  if (approach >= 12.0f)
    s.crash_sound = bit ? 2 : 3;  // "bum5_a.wav" : "bum6_a.wav"
  else
    s.crash_sound = bit ? 4 : 5;  // "bum7_a.wav" : "bum8_a.wav"
  for (int k = 0; k < 3; k++) s.position[k] = MetresPerUnit * contact[k];
  s.volume = std::fmin(1.0f, 0.05f * approach);
  s.ref_distance = 20.0f;
  return s;
}

static BodyMotion motion_of(const CarState* car) {
  BodyMotion m;
  for (int k = 0; k < 3; k++) {
    m.vel[k] = car->vel[k];
    m.ang_vel[k] = car->ang_vel[k];
  }
  return m;
}

void car_contact_response(CarState* a, CarState* b, const float contact[3]) {
  float ra[3], rb[3];
  for (int k = 0; k < 3; k++) {
    ra[k] = contact[k] - a->pos[k];
    rb[k] = contact[k] - b->pos[k];
  }
  ra[1] *= LeverHeightShare;
  rb[1] *= LeverHeightShare;

  float va[3], vb[3], dv0[3], d[3];
  state_point_velocity(a, ra, motion_of(a), va);
  state_point_velocity(b, rb, motion_of(b), vb);
  for (int k = 0; k < 3; k++) {
    dv0[k] = vb[k] - va[k];
    d[k] = b->pos[k] - a->pos[k];
  }
  if (!(vec3_dot(dv0, d) < 0.0f)) return;  // not approaching at the contact
  float len = vec3_length(d);
  if (!(len > 0.0f)) return;
  float n[3] = {-d[0] / len, -d[1] / len, -d[2] / len};  // from b toward a
  float approach = vec3_dot(n, dv0);                     // m/s, > 0
  float target = ApproachChange * approach;

  ForceEntry ea, eb;
  for (int k = 0; k < 3; k++) {
    ea.offset[k] = ra[k];
    ea.force[k] = n[k];
    eb.offset[k] = rb[k];
    eb.force[k] = -n[k];
  }
  // Scales the trial pair until the predicted approach changes by target;
  // with linear rigid-body motion the first pass already finds the factor.
  for (int pass = 0; pass < 12; pass++) {
    BodyMotion sa = predict_forces(a, &ea, 1, ContactTime);
    BodyMotion sb = predict_forces(b, &eb, 1, ContactTime);
    float pa[3], pb[3], change[3];
    state_point_velocity(a, ra, sa, pa);
    state_point_velocity(b, rb, sb, pb);
    for (int k = 0; k < 3; k++) change[k] = dv0[k] - (pb[k] - pa[k]);
    float scale = target / vec3_dot(change, n);
    if (!(scale > 0.0f)) return;  // the pair would not reduce the approach: no exchange
    for (int k = 0; k < 3; k++) {
      ea.force[k] *= scale;
      eb.force[k] *= scale;
    }
  }
  apply_forces(a, &ea, 1, ContactTime);
  apply_forces(b, &eb, 1, ContactTime);

  if (approach > 0.6f) play_crash_sound(car_crash_sound(contact, approach));
}
