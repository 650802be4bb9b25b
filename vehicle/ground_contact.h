// The result of one wheel's ground ray, kept in the car from step to step:
// which world triangle the wheel stands on, where on it, and what the ground
// there looks like and is made of; the wheel rays that fill it, the surface
// factors they give, and each wheel's ground frame.
#pragma once
#include <cstdint>

struct CarState;

struct GroundContact {
  const float* tri_normal;  // the hit triangle's entry (3 floats) in the world's normal table; null: no ground
  int64_t hit;              // candidate code: quad << 32 | triangle within the quad
  int32_t quad;             // quad of the hit triangle
  int32_t tri;              // triangle index in the world index list
  float u;                  // weight of vertex 1 at the hit point
  float v;                  // weight of vertex 2 at the hit point
  uint32_t colour;          // ground colour 0x00RRGGBB; 0x808080 without contact
  int16_t texture;          // texture slot of the dominant layer at the contact
  int16_t shader;           // the quad's shader type
  int16_t surface;          // surface type at the contact
};

// Colour of a wheel without ground under it.
const uint32_t NoGroundColour = 0x808080;

// Fills colour, texture, shader and surface of a contact whose quad, tri, u
// and v are set: the quad's layer-1 texture blended toward its layer-2 and
// layer-3 textures by the vertex weights at the contact, in integers.
void surface_at(GroundContact* contact);

// Casts each wheel's ray down the car's up axis against the candidate list
// and sets contact[i], the contact bits of flags and ground_frame[i]. The
// wheel's previous contact point (car->contact_point) lifts the start of its
// ray. new_contact[i] receives this step's contact point (the hit, or the
// mount moved spring_min along the up axis when the wheel hangs free, whose
// suspension lengths are then set to spring_min). mu[i] is multiplied by the
// surface's front or rear grip in percent; dust_rate[i] is the surface's dust
// rate (0 without ground).
// Whether the surface under a contact takes tyre marks and smoke (false
// without ground).
bool surface_takes_marks(const GroundContact* contact);

void find_wheel_ground(CarState* car, float new_contact[4][3], float mu[4], float dust_rate[4]);
