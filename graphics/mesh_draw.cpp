// begin_meshes and draw_mesh: the shared mesh state, the per-mesh transforms
// and the per-material textures, constants, pixel shader variant and blend
// mode, with caches that skip what is already set.
#include "graphics/mesh_draw.h"

#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/mesh.h"
#include "graphics/scene_frame.h"

// Caches of the mesh renderer; -1 means unknown.
static int32_t LastBlendMode = -1;
// LastVariant is the pixel shader variant last set, LastAddressByte the TexFlags byte 0 last
// applied to stage 1.
static int32_t LastVariant = -1;
static int32_t LastAddressByte = -1;

// Variants 0 to 5 select PLAT_PS_MESH0 onwards; a textured material with a higher variant is not
// drawn.
static const int32_t MeshVariantCount = 6;
// Light factor of a mesh in shadow (its cube is the specular factor).
static const float ShadeLight = 0.3f;

// A state changed elsewhere would otherwise be skipped as already set by the next draw_batch.
void forget_mesh_state_caches() {
  LastBlendMode = -1;
  LastVariant = -1;
  LastAddressByte = -1;
}

static void set_cube_stage(int32_t stage, PlatTexture* cube) {
  plat_gfx_set_texture(stage, cube);
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_U, PLAT_ADDRESS_CLAMP);
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_V, PLAT_ADDRESS_CLAMP);
  plat_gfx_set_stage_state(stage, PLAT_TSS_ADDRESS_W, PLAT_ADDRESS_CLAMP);
  plat_gfx_set_stage_state(stage, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(stage, PLAT_TSS_MIN_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(stage, PLAT_TSS_MIP_FILTER, PLAT_FILTER_LINEAR);
}

// Sets what draw_mesh does not: the eye constant, c0, the alpha test threshold and the stage 0, 2,
// 3 cube and stage 1 filter states; the cache reset makes the first batch set its shader, blend
// and address states.
void begin_meshes() {
  LastBlendMode = LastVariant = LastAddressByte = -1;
  const float* p = Camera.CameraPos;
  const float eye[4] = {p[0], p[1], p[2], 1.0f};
  plat_gfx_set_vs_constants(3, eye, 1);
  // Mesh normals are floats: c0.x = 0 and c0.y = 1 serve the rim term
  // (1 - max(N.e, 0) / |e|)^2 of the vertex shader.
  const float c0[4] = {0.0f, 1.0f, 0.5f, -0.5f};
  plat_gfx_set_vs_constants(0, c0, 1);
  plat_gfx_set_vertex_shader(PLAT_VS_MESH);
  // When blend mode 4 turns alpha testing on, pixels with alpha below 128 of 255 are discarded.
  plat_gfx_set_render_state(PLAT_RS_ALPHA_FUNC, PLAT_CMP_GREATER_EQUAL);
  plat_gfx_set_render_state(PLAT_RS_ALPHA_REF, 128);
  set_cube_stage(0, EnvCubes[0]);
  set_cube_stage(2, EnvCubes[1]);
  set_cube_stage(3, EnvCubes[3]);
  // Stage 1 carries the material texture; its U and V address modes come per material from
  // set_address.
  plat_gfx_set_stage_state(1, PLAT_TSS_ADDRESS_W, PLAT_ADDRESS_WRAP);
  plat_gfx_set_stage_state(1, PLAT_TSS_MAG_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(1, PLAT_TSS_MIN_FILTER, PLAT_FILTER_ANISOTROPIC);
  plat_gfx_set_stage_state(1, PLAT_TSS_MIP_FILTER, PLAT_FILTER_LINEAR);
  plat_gfx_set_stage_state(1, PLAT_TSS_MAX_ANISOTROPY, 4);
}

// A matrix in four registers as its transpose (rows of the transpose are the
// columns), so the shader's four dot products give p x m.
static void set_transposed(int32_t first, const float m[16]) {
  float t[16];
  mat4_transpose(m, t);
  plat_gfx_set_vs_constants(first, t, 4);
}

static void set_blend_mode(int32_t mode) {
  // Modes 0 and 4 are opaque and write depth, 4 adding the alpha test; 1 blends by source alpha, 2
  // adds the unscaled source over destination times inverse source alpha, 3 adds source times
  // alpha; blended modes write no depth and leave the alpha test as it was.
  switch (mode) {
    case 0:
    case 4:
      plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 0);
      plat_gfx_set_render_state(PLAT_RS_ALPHA_TEST, mode == 4 ? 1 : 0);
      plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, PLAT_BLEND_ONE);
      plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, PLAT_BLEND_ZERO);
      plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 1);
      break;
    case 1:
    case 2:
    case 3:
      plat_gfx_set_render_state(PLAT_RS_ALPHA_BLEND, 1);
      plat_gfx_set_render_state(PLAT_RS_SRC_BLEND, mode == 2 ? PLAT_BLEND_ONE : PLAT_BLEND_SRC_ALPHA);
      plat_gfx_set_render_state(PLAT_RS_DEST_BLEND, mode == 3 ? PLAT_BLEND_ONE : PLAT_BLEND_INV_SRC_ALPHA);
      plat_gfx_set_render_state(PLAT_RS_DEPTH_WRITE, 0);
      break;
    default:
      break;  // other values leave the blend states as they are
  }
}

// Address nibble of a material: 0 border, 1 wrap, 2 mirror; others keep the mode.
static void set_address(PlatStageState which, uint32_t nibble) {
  static const uint32_t modes[3] = {PLAT_ADDRESS_BORDER, PLAT_ADDRESS_WRAP, PLAT_ADDRESS_MIRROR};
  if (nibble < 3) plat_gfx_set_stage_state(1, which, modes[nibble]);
}

static void set_material_colour(int32_t reg, uint32_t colour, float factor, float alpha) {
  float c[4];
  unpack_colour(colour, c);
  c[0] *= factor;
  c[1] *= factor;
  c[2] *= factor;
  // A negative alpha keeps the alpha unpacked from the colour.
  if (alpha >= 0.0f) c[3] = alpha;
  plat_gfx_set_ps_constants(reg, c, 1);
}

static bool batch_inside(const Mesh& m, const MeshBatch& b) {
  // Comparing against triangle_count minus count avoids a sum that could overflow; with 100
  // triangles, first 95 and count 5 pass, count 6 fails. Batches without triangles are skipped.
  if (b.first_triangle < 0 || b.triangle_count <= 0 || b.first_triangle > m.triangle_count - b.triangle_count)
    return false;
  if (b.first_vertex < 0 || b.last_vertex < b.first_vertex || b.last_vertex >= m.vertex_count) return false;
  return b.material >= 0 && b.material < m.material_count;
}

static void draw_batch(const Mesh& mesh, const MeshBatch& b, float f, float g) {
  const MeshMaterial& m = mesh.materials[b.material];
  // Variant 0 draws untextured with stage 1 cleared; any other variant needs the slot-0 texture
  // and returns without drawing when it is null.
  int32_t variant = m.MatClass[1];
  if (variant != 0) {
    PlatTexture* tex = m.tex[0].texture;
    if (!tex) return;
    plat_gfx_set_texture(1, tex);
    float t[16];
    texture_matrix(m.TexOffset[0], m.TexOffset[1], m.TexScale[0], m.TexScale[1], m.TexAngle, t);
    // The texture transform goes to c20 to c23 for every textured batch; only the address modes
    // are cached.
    set_transposed(20, t);
    int32_t address = m.TexFlags[0];
    // The whole byte is compared, so a change in either nibble sets both modes.
    if (address != LastAddressByte) {
      set_address(PLAT_TSS_ADDRESS_U, uint32_t(address & 0xF));
      set_address(PLAT_TSS_ADDRESS_V, uint32_t(address >> 4));
      LastAddressByte = address;
    }
    if (variant >= MeshVariantCount) return;
  } else {
    plat_gfx_set_texture(1, nullptr);
  }
  if (variant != LastVariant) {
    plat_gfx_set_pixel_shader(PlatPixelShader(PLAT_PS_MESH0 + variant));
    LastVariant = variant;
  }
  // Diffuse alpha is 1 - Transparency: 0.25 gives 0.75. In shade, diffuse, Specular2 and XDiffuse
  // scale by f = 0.3, the specular colours by g = 0.027, ambient not at all.
  set_material_colour(0, m.Diffuse, f, 1.0f - m.Transparency);
  set_material_colour(1, m.Ambient, 1.0f, -1.0f);
  set_material_colour(2, m.Specular, g, -1.0f);
  set_material_colour(3, m.Specular2, f, -1.0f);
  set_material_colour(5, m.XDiffuse, f, -1.0f);
  set_material_colour(6, m.XSpecular, g, -1.0f);
  int32_t blend = m.MatClass[2];
  // LastBlendMode records even an unknown mode, which changes no state.
  if (blend != LastBlendMode) {
    set_blend_mode(blend);
    LastBlendMode = blend;
  }
  const float tint[4] = {0.6f * f, 0.6f * f, 0.6f * f, 0.05f};
  const float none[4] = {0, 0, 0, 0};
  // c24 gets a grey tint of 0.6 (0.18 in shade) with 0.05 in w for a non-zero Reflect, zeros
  // otherwise.
  plat_gfx_set_vs_constants(24, m.Reflect ? tint : none, 1);
  // Indices start at 3 x first_triangle, so first_triangle 10 starts at index 30; the vertex range
  // covers first_vertex to last_vertex inclusive.
  plat_gfx_draw_indexed(PLAT_TRIANGLE_LIST, uint32_t(b.first_vertex), uint32_t(b.last_vertex - b.first_vertex + 1),
                        uint32_t(3 * b.first_triangle), uint32_t(b.triangle_count));
  SceneStatistics.triangles += uint32_t(b.triangle_count);
}

void draw_mesh(float x, float y, float z, float scale, const float orient[9], int32_t handle, int32_t shade) {
  const Mesh* mesh = mesh_at(handle);
  // A mesh whose buffers were not created draws nothing.
  if (!mesh || !mesh->vertex_buffer || !mesh->index_buffer) return;
  float f = shade ? ShadeLight : 1.0f;
  // g is f cubed: 1 in light, 0.027 in shade.
  float g = f * f * f;

  plat_gfx_set_indices(mesh->index_buffer, 0);
  plat_gfx_set_stream_source(mesh->vertex_buffer, MeshVertexSize);
  plat_gfx_set_vertex_shader(PLAT_VS_MESH);

  const float pos[3] = {x, y, z};
  float w[16], wv[16], wvp[16];
  world_matrix(orient, scale, pos, w);
  set_transposed(4, w);
  // Row-vector order: a position p reaches clip space as p x W x V x P; c4 to c7 hold W, c16 to
  // c19 the product.
  mat4_mul(w, ViewMatrix, wv);
  mat4_mul(wv, ProjectionMatrix, wvp);
  set_transposed(16, wvp);
  // World normal = orient x n: the rows of orient, without the scale.
  const float rotation[12] = {orient[0], orient[1], orient[2], 0.0f, orient[3], orient[4],
                              orient[5], 0.0f,      orient[6], orient[7], orient[8], 0.0f};
  plat_gfx_set_vs_constants(8, rotation, 3);

  // Pass 0 draws the opaque batches (modes 0 and 4), pass 1 the blended ones, so blended batches
  // land over every opaque batch of this mesh; batch order is kept within each pass.
  for (int32_t pass = 0; pass < 2; pass++) {
    for (int32_t i = 0; i < mesh->batch_count; i++) {
      const MeshBatch& b = mesh->batches[i];
      if (!batch_inside(*mesh, b)) continue;
      int32_t blend = mesh->materials[b.material].MatClass[2];
      bool opaque = blend == 0 || blend == 4;
      if (opaque == (pass == 0)) draw_batch(*mesh, b, f, g);
    }
  }
}
