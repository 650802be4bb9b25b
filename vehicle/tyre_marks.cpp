// Tyre marks, tyre smoke and dust: when and where a wheel leaves them, and the
// geometry of the mark strips. The stores they go into are vehicle/effects.
#include "vehicle/tyre_marks.h"

#include <cmath>

#include "common/random.h"
#include "common/vecmath.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

// Side offset of a mark's edges: a little over the wheel's half-width on each side.
static const float MarkHalfWidthFactor = 1.067f;
// Marks float 0.01 m above the road so they do not flicker with it.
static const float MarkLift = 0.1f;
static const uint32_t SmokeColour = 0xD8D8D8;

float skid_mark_intensity(float s) {
  float m = (s - 0.4f) * 1.6666f;
  return m < 0.7f ? m : 0.7f;
}

static void set_corner(SkidCorner* c, const float q[3], float sign, const float side[3], uint32_t colour) {
  for (int k = 0; k < 3; k++) c->pos[k] = q[k] + sign * side[k];
  c->colour = colour;
}

// A wheel whose mark ends: an open segment fades out over its length and goes
// into the ring.
static void end_mark(SkidMark* mark) {
  if (mark->state == 2) {
    mark->segment.corner[2].colour &= 0x00FFFFFF;
    mark->segment.corner[3].colour &= 0x00FFFFFF;
    commit_skid_segment(mark);
  }
  mark->state = 0;
}

static void start_segment(SkidMark* mark, const GroundContact& g, const float p[3]) {
  mark->tri = g.tri_normal;
  for (int k = 0; k < 3; k++) {
    mark->segment.normal[k] = g.tri_normal[k];
    mark->start[k] = p[k];
  }
}

// One skidding wheel on a mark surface at new contact point p with skid s and
// wheel width w.
static void mark_wheel(CarState* car, int wheel, const float p[3], float s, float w) {
  const GroundContact& g = car->contact[wheel];
  SkidMark* mark = &car->skid_mark[wheel];
  float m = skid_mark_intensity(s);
  uint32_t colour = uint32_t(int(m * 255.0f)) << 24;

  if (m > 0.65f && car->wheel_state[wheel] == 1) {
    // A spinning wheel smokes: 2 ... 8 s, a puff a little wider than the tyre.
    int r2 = draw_random() % 1000;
    int r1 = draw_random() % 1500;
    float size = ((float(r1) * 0.002f + 1.5f) * w * 0.5f + 0.8f) * 0.5f;
    float life = float(r2) * 0.006f + 2.0f;
    spawn_particle(p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, size, life, SmokeColour);
  }

  if (mark->state == 0) {
    mark->state = 1;
    start_segment(mark, g, p);
    return;
  }

  float d[3] = {p[0] - mark->start[0], p[1] - mark->start[1], p[2] - mark->start[2]};
  float len = vec3_length(d);
  if (len <= 0.01f) return;  // standing still: nothing to draw yet
  float u[3] = {d[0] / len, d[1] / len, d[2] / len};
  const float* n = mark->segment.normal;
  float side[3];
  vec3_cross(n, u, side);
  for (float& c : side) c *= MarkHalfWidthFactor * w;
  SkidCorner* corner = mark->segment.corner;  // A, B, C, D

  if (mark->state == 1) {
    // The first segment of a strip opens fully transparent at its start.
    float q[3] = {mark->start[0] + MarkLift * n[0], mark->start[1] + MarkLift * n[1],
                  mark->start[2] + MarkLift * n[2]};
    set_corner(&corner[0], q, 1.0f, side, colour & 0x00FFFFFF);
    set_corner(&corner[1], q, -1.0f, side, colour & 0x00FFFFFF);
    corner[3] = corner[0];
    corner[2] = corner[1];
    for (int k = 0; k < 3; k++) mark->dir[k] = u[k];
    mark->state = 2;
    return;
  }

  float q[3] = {p[0] + MarkLift * n[0], p[1] + MarkLift * n[1], p[2] + MarkLift * n[2]};
  set_corner(&corner[2], q, -1.0f, side, colour);
  set_corner(&corner[3], q, 1.0f, side, colour);
  if (len <= 1.0f) return;
  // Close past 0.8 m, after a turn of about 18 degrees, or onto a ground
  // triangle tilted by more than about 11 degrees against the first.
  bool tilted = g.tri_normal != mark->tri && mark->tri &&
                vec3_dot(g.tri_normal, mark->tri) < 0.98f;
  if (len > 8.0f || vec3_dot(u, mark->dir) < 0.95f || tilted) {
    SkidCorner end_right = corner[2], end_left = corner[3];
    commit_skid_segment(mark);
    start_segment(mark, g, p);
    for (int k = 0; k < 3; k++) mark->dir[k] = u[k];
    corner[0] = end_left;
    corner[1] = end_right;
    mark->state = 2;
  }
}

// Dust thrown up by one wheel on a surface with dust rate rho (particles per
// metre of throw per second / 3), between contact points prev and p.
static void dust_wheel(CarState* car, int wheel, const float prev[3], const float p[3], float rho,
                       float w, float dt) {
  car->dust_clock[wheel] += dt;
  // Throw velocity in the wheel's frame: the tread throws backwards what it
  // slips over, and a fifth of the ground speed upward.
  float f = 1.33f * car->wheel_fwd_speed[wheel] - MetresPerUnit * car->wheel_radius * car->wheel_spin[wheel];
  float l = car->wheel_lat_speed[wheel];
  float h = 0.2f * std::sqrt(f * f + l * l);
  const float* m = car->wheel_frame[wheel];
  float V[3];
  for (int r = 0; r < 3; r++) V[r] = m[3 * r] * l + m[3 * r + 1] * h + m[3 * r + 2] * f;
  float N = vec3_length(V);
  if (!(N > 1.0f) || !std::isfinite(N)) {
    car->dust_clock[wheel] = 0.0f;
    car->dust_next[wheel] = 0.0f;
    return;
  }
  float interval = 1.0f / (3.0f * N * rho);
  float sizew = (w + 1.0f) * 0.5f;  // 1 without a wheel mesh (w = 1)
  while (car->dust_next[wheel] < car->dust_clock[wheel]) {
    float t = (car->dust_next[wheel] - (car->dust_clock[wheel] - dt)) / dt;
    float b[3];
    for (int k = 0; k < 3; k++) b[k] = prev[k] + t * (p[k] - prev[k]);
    uint32_t colour = car->contact[wheel].colour;
    colour += uint32_t(draw_random() % 16) * 65536u;
    colour += uint32_t(draw_random() % 16) * 256u;
    colour += uint32_t(draw_random() % 16);
    float v[3];
    for (int k = 0; k < 3; k++) v[k] = V[k] + float(draw_random() % 200 - 100) * 0.01f * N * 0.2f;
    float k_scale = float(draw_random() % 50) * 0.01f + 0.25f;
    for (float& c : v) c *= k_scale;
    float life = float(draw_random() % 1000) * 0.002f + 2.0f;
    float size = (float(draw_random() % 1000) * 0.001f + 0.5f) * sizew * 2.0f;
    spawn_particle(b[0] + UnitsPerMetre * dt * t * v[0], b[1] + UnitsPerMetre * dt * t * v[1], b[2] + UnitsPerMetre * dt * t * v[2],
                   v[0], v[1], v[2], size, life, colour);
    float next = car->dust_next[wheel] + interval;
    if (!(next > car->dust_next[wheel])) {
      // An interval too small to advance the clock in single precision would
      // never end the loop: the rest of this step's dust is skipped.
      car->dust_next[wheel] = car->dust_clock[wheel];
      break;
    }
    car->dust_next[wheel] = next;
  }
}

void leave_wheel_traces(CarState* car, const float prev_contact[4][3], const float dust_rate[4], const bool marks[4],
                        float dt) {
  for (int i = 0; i < 4; i++) {
    float s = car->skid[i];
    if (car->contact[i].tri_normal && s > 0.5f && marks[i])
      mark_wheel(car, i, car->contact_point[i], s, car->wheel_width[i]);
    else
      end_mark(&car->skid_mark[i]);
  }
  if (!(dt > 0.0f)) return;
  for (int i = 0; i < 4; i++) {
    float rho = dust_rate[i];
    if (car->contact[i].tri_normal && rho > 0.0f) {
      dust_wheel(car, i, prev_contact[i], car->contact_point[i], rho, car->wheel_width[i], dt);
    } else {
      car->dust_clock[i] = 0.0f;
      car->dust_next[i] = 0.0f;
    }
  }
}
