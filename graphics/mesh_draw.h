// The mesh renderer: every mesh of the mesh table (placed objects, signs,
// pylons, the cars) is drawn through begin_meshes and draw_mesh, lit by the
// environment cubes and shaded by its materials' pixel shader variants.
#pragma once
#include <cstdint>

// Prepares the state every mesh draw shares: the eye position, the mesh
// vertex shader, the alpha test reference and the cube and material stages.
// Forgets the cached blend mode, shader variant and address mode.
void begin_meshes();

// Draws mesh handle at (x, y, z), uniformly scaled, turned by orient (columns
// lateral, up, forward). Opaque batches (blend modes 0 and 4) first, then the
// blended ones. shade != 0 darkens it as lying in shadow. A negative handle or
// an empty entry draws nothing. Adds its triangles to the scene statistics.
void draw_mesh(float x, float y, float z, float scale, const float orient[9], int32_t handle, int32_t shade);

// Another draw changed the blend states, the pixel shader and the material
// stage's addressing behind the mesh renderer's back: the next draw_mesh sets
// them again.
void forget_mesh_state_caches();
