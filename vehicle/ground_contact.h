// The result of one wheel's ground ray, kept in the car from step to step:
// which world triangle the wheel stands on, where on it, and what the ground
// there looks like and is made of.
#pragma once
#include <cstdint>

struct GroundContact {
  const float* tri_normal;  // the hit triangle's entry (3 floats) in the world's normal table; null: no ground
  int32_t hit;              // candidate code: quad index x 65536 + triangle within the quad
  int32_t quad;             // quad of the hit triangle
  int32_t tri;              // triangle index in the world index list
  float u;                  // weight of vertex 1 at the hit point
  float v;                  // weight of vertex 2 at the hit point
  uint32_t colour;          // ground colour 0x00RRGGBB; 0x808080 without contact
  int16_t texture;          // texture slot of the dominant layer at the contact
  int16_t shader;           // the quad's shader type
  int16_t surface;          // surface type at the contact
};
