// The body-box overlap test by polygon clipping, and the separation of the
// car being stepped from the cars in lower slots.
#include "vehicle/car_collision.h"

#include <cmath>

#include "common/vecmath.h"
#include "vehicle/car_contact.h"
#include "vehicle/car_state.h"

namespace {

// A face of four corners grows by at most one vertex per half-space.
const int MaxClipVertices = 10;

struct ClipPolygon {
  float v[MaxClipVertices][3];
  int n;
};

struct HalfSpace {
  float normal[3];  // outward
  float point[3];   // a point of the plane, relative to the pair's midpoint
};

// The faces of the box as box_corner indices: floor, roof, rear, left, front, right.
const int BoxFaces[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {1, 2, 6, 5}, {7, 6, 2, 3}, {4, 7, 3, 0}, {0, 1, 5, 4}};

float signed_distance(const float v[3], const HalfSpace& h) {
  return (v[0] - h.point[0]) * h.normal[0] + (v[1] - h.point[1]) * h.normal[1] + (v[2] - h.point[2]) * h.normal[2];
}

void append(ClipPolygon* p, const float v[3]) {
  // A convex face never exceeds the buffer; rounding that would make it do so
  // drops the extra vertex instead of writing past the buffer.
  if (p->n >= MaxClipVertices) return;
  for (int k = 0; k < 3; k++) p->v[p->n][k] = v[k];
  p->n++;
}

// Keeps the part of in strictly inside h: for each edge a -> b, a if inside,
// then the crossing point if the edge crosses the plane, computed from its
// outside end.
void clip(const ClipPolygon& in, const HalfSpace& h, ClipPolygon* out) {
  out->n = 0;
  for (int i = 0; i < in.n; i++) {
    const float* a = in.v[i == 0 ? in.n - 1 : i - 1];
    const float* b = in.v[i];
    float da = signed_distance(a, h), db = signed_distance(b, h);
    if (da < 0.0f) append(out, a);
    if (da * db < 0.0f) {
      const float* o = da < 0.0f ? b : a;
      const float* e = da < 0.0f ? a : b;
      float d_o = da < 0.0f ? db : da, d_e = da < 0.0f ? da : db;
      float t = d_o / (d_o - d_e);
      float x[3] = {o[0] + (e[0] - o[0]) * t, o[1] + (e[1] - o[1]) * t, o[2] + (e[2] - o[2]) * t};
      append(out, x);
    }
  }
}

// The six half-spaces of car a's box, relative to m, in clipping order:
// +lateral, -lateral, +forward, -forward, +up, -up.
void box_half_spaces(const CarState* a, const float m[3], HalfSpace h[6]) {
  const int axis[6] = {0, 0, 2, 2, 1, 1};
  for (int i = 0; i < 6; i++) {
    int c = axis[i];
    bool max_side = i % 2 == 0;
    float extent = max_side ? a->box_max[c] : a->box_min[c];
    float sign = max_side ? 1.0f : -1.0f;
    for (int r = 0; r < 3; r++) {
      float col = a->orient[3 * r + c];
      h[i].normal[r] = sign * col;
      h[i].point[r] = a->pos[r] - m[r] + col * extent;
    }
  }
}

}  // namespace

bool car_box_overlap(const CarState* a, const CarState* b, float contact[3]) {
  if (a->slot == b->slot) return false;
  const CarState* A = a->slot > b->slot ? a : b;
  const CarState* B = a->slot > b->slot ? b : a;
  // Everything relative to the pair's midpoint keeps the numbers small.
  float m[3];
  for (int k = 0; k < 3; k++) m[k] = (A->pos[k] + B->pos[k]) * 0.5f;
  HalfSpace h[6];
  box_half_spaces(A, m, h);

  float weight = 0.0f, sum[3] = {0, 0, 0};
  bool contributed = false;
  for (const auto& face : BoxFaces) {
    ClipPolygon poly, next;
    poly.n = 4;
    for (int j = 0; j < 4; j++) {
      const float* c = B->box_corner[face[j]];
      for (int r = 0; r < 3; r++) {
        const float* row = &B->orient[3 * r];
        poly.v[j][r] = row[0] * c[0] + row[1] * c[1] + row[2] * c[2] + B->pos[r] - m[r];
      }
    }
    bool kept = true;
    for (const HalfSpace& plane : h) {
      clip(poly, plane, &next);
      poly = next;
      if (poly.n < 3) {
        kept = false;
        break;
      }
    }
    if (!kept) continue;
    contributed = true;
    // Area-weighted centroid of the kept part, as a fan from its first vertex:
    // each triangle weighs twice its area, its centroid is the corners' sum / 3.
    const float* v0 = poly.v[0];
    for (int i = 1; i + 1 < poly.n; i++) {
      float e1[3], e2[3], cr[3];
      for (int k = 0; k < 3; k++) {
        e1[k] = poly.v[i][k] - v0[k];
        e2[k] = poly.v[i + 1][k] - v0[k];
      }
      vec3_cross(e1, e2, cr);
      float w = vec3_length(cr);
      weight += 3.0f * w;
      for (int k = 0; k < 3; k++) sum[k] += w * (v0[k] + poly.v[i][k] + poly.v[i + 1][k]);
    }
  }
  if (!contributed || !(weight >= 0.0001f)) return false;
  for (int k = 0; k < 3; k++) contact[k] = sum[k] / weight + m[k];
  return true;
}

int32_t separate_cars(CarState* c, const CarState* o, const float first_contact[3], float contact[3]) {
  float lo[3], far[3], d[3];
  for (int k = 0; k < 3; k++) {
    lo[k] = c->pos[k];
    d[k] = c->pos[k] - o->pos[k];
  }
  float len = vec3_length(d);
  if (!(len > 0.0f)) {
    // Two cars on one spot have no line between them: the stepped car moves
    // out along its own forward axis.
    for (int k = 0; k < 3; k++) d[k] = c->orient[3 * k + 2];
    len = vec3_length(d);
    if (!(len > 0.0f)) {
      d[0] = 0.0f, d[1] = 0.0f, d[2] = 1.0f;
      len = 1.0f;
    }
  }
  // far: where the two bounding spheres cannot touch.
  float reach = (o->radius + c->radius) / len;
  for (int k = 0; k < 3; k++) {
    far[k] = c->pos[k] + d[k] * reach;
    c->pos[k] = (lo[k] + far[k]) * 0.5f;
  }

  // The contact of the last overlapping position, for when the check below
  // finds none.
  float last[3] = {first_contact[0], first_contact[1], first_contact[2]};
  int32_t passes = 0;
  for (int i = 0; i < 17; i++) {
    passes++;
    float probe[3];
    if (car_box_overlap(c, o, probe)) {
      for (int k = 0; k < 3; k++) {
        last[k] = probe[k];
        lo[k] = c->pos[k];
        c->pos[k] = (c->pos[k] + far[k]) * 0.5f;
      }
    } else {
      for (int k = 0; k < 3; k++) {
        far[k] = c->pos[k];
        c->pos[k] = (lo[k] + c->pos[k]) * 0.5f;
      }
      if (i >= 8) break;  // the car stays at this last, untested midpoint
    }
  }

  // Whether the cars still touch a third of the way back toward each other
  // decides which contact point the exchange uses.
  float s[3] = {c->pos[0], c->pos[1], c->pos[2]};
  for (int k = 0; k < 3; k++) c->pos[k] = s[k] + 0.333f * (o->pos[k] - s[k]);
  float unused[3];
  bool touching = car_box_overlap(c, o, unused);
  for (int k = 0; k < 3; k++) {
    c->pos[k] = s[k];
    contact[k] = touching ? first_contact[k] : last[k];
  }
  return passes;
}

void collide_with_lower_cars(CarState* car) {
  for (int32_t k = 0; k < car->slot && k < CarCount; k++) {
    CarState* other = &Cars[k];
    float first[3];
    if (!car_box_overlap(car, other, first)) continue;
    float contact[3];
    separate_cars(car, other, first, contact);
    car_contact_response(car, other, contact);
  }
}
