// Drawing on OpenGL: the fixed-function programs (gl_fixed.cpp) or the shader
// programs (gl_shaders.cpp) with their constants; blending, depth, culling,
// textures and samplers map onto GL state; vertices come from the mirrored
// buffers or from memory. Draws read the recorded state of the common device
// code.
#include "platform/sdl/gl_internal.h"

#include <cstdio>
#include <cstring>

static GLuint Vao = 0;
static GLuint StreamVbo = 0, StreamIbo = 0;  // draws from memory
static GLuint Samplers[PlatStageCount];
// What the last draw left bound and set per stage.
struct AppliedStage {
  bool bound, sampled;
  GLuint plain, cube;
  uint32_t tss[PLAT_TSS_COUNT];
  float bias;
};
static AppliedStage Applied[PlatStageCount];

bool gl_draw_create() {
  if (!gl_fixed_create()) return false;
  glGenVertexArrays(1, &Vao);
  glGenBuffers(1, &StreamVbo);
  glGenBuffers(1, &StreamIbo);
  glGenSamplers(PlatStageCount, Samplers);
  memset(Applied, 0, sizeof Applied);
  for (int32_t i = 0; i < PlatStageCount; i++) glBindSampler(GLuint(i), Samplers[i]);
  glBindVertexArray(Vao);
  return glGetError() == GL_NO_ERROR;
}

void gl_draw_release() {
  gl_fixed_release();
  if (Vao) glDeleteVertexArrays(1, &Vao);
  if (StreamVbo) glDeleteBuffers(1, &StreamVbo);
  if (StreamIbo) glDeleteBuffers(1, &StreamIbo);
  if (Samplers[0]) glDeleteSamplers(PlatStageCount, Samplers);
  memset(Samplers, 0, sizeof Samplers);
  Vao = StreamVbo = StreamIbo = 0;
}

// ---------------------------------------------------------------------------
// State

static GLenum compare_func(uint32_t c) {
  static const GLenum f[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < 8 ? f[c] : GL_ALWAYS;
}

static GLenum blend_factor(uint32_t b) {
  static const GLenum f[] = {GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                             GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
  return b < 8 ? f[b] : GL_ONE;
}

static GLint address_mode(uint32_t a) {
  switch (a) {
    case PLAT_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case PLAT_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case PLAT_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

static void apply_sampler(int32_t stage) {
  const uint32_t* s = Gfx.tss[stage];
  GLuint smp = Samplers[stage];
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, address_mode(s[PLAT_TSS_ADDRESS_U]));
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, address_mode(s[PLAT_TSS_ADDRESS_V]));
  glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, address_mode(s[PLAT_TSS_ADDRESS_W]));
  bool min_linear = s[PLAT_TSS_MIN_FILTER] >= PLAT_FILTER_LINEAR;
  GLint min;
  switch (s[PLAT_TSS_MIP_FILTER]) {
    case PLAT_FILTER_POINT: min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case PLAT_FILTER_LINEAR:
    case PLAT_FILTER_ANISOTROPIC: min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: min = min_linear ? GL_LINEAR : GL_NEAREST;
  }
  glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, min);
  glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, s[PLAT_TSS_MAG_FILTER] >= PLAT_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
  glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, Gfx.tssf[stage][PLAT_TSSF_MIP_LOD_BIAS]);
  if (GlCapabilities.anisotropy) {
    bool aniso = s[PLAT_TSS_MIN_FILTER] == PLAT_FILTER_ANISOTROPIC || s[PLAT_TSS_MAG_FILTER] == PLAT_FILTER_ANISOTROPIC;
    float a = aniso ? float(s[PLAT_TSS_MAX_ANISOTROPY]) : 1.0f;
    if (a < 1.0f) a = 1.0f;
    if (a > GlCapabilities.max_anisotropy) a = GlCapabilities.max_anisotropy;
    glSamplerParameterf(smp, DT_GL_TEXTURE_MAX_ANISOTROPY, a);
  }
}

// Depth, culling, blending, the viewport and every stage's texture and
// sampler: shared by the fixed-function and the shader draws. A texture is
// bound to its own target, so a stage that a shader reads as a cube sees no
// texture when a plain one is set there (and the other way round).
static void apply_common_state() {
  const uint32_t* rs = Gfx.rs;
  const GfxViewport& v = Gfx.viewport;
  glViewport(v.x, Gfx.back_height - v.y - v.height, v.width, v.height);
  glDepthRange(v.min_z, v.max_z);

  if (rs[PLAT_RS_DEPTH_TEST]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(compare_func(rs[PLAT_RS_DEPTH_FUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[PLAT_RS_DEPTH_WRITE] ? GL_TRUE : GL_FALSE);
  // Both cull by the winding as seen on the screen; GL's front faces are the
  // counter-clockwise ones.
  if (rs[PLAT_RS_CULL] == PLAT_CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(rs[PLAT_RS_CULL] == PLAT_CULL_CCW ? GL_FRONT : GL_BACK);
  }
  if (rs[PLAT_RS_ALPHA_BLEND]) {
    glEnable(GL_BLEND);
    glBlendFunc(blend_factor(rs[PLAT_RS_SRC_BLEND]), blend_factor(rs[PLAT_RS_DEST_BLEND]));
  } else {
    glDisable(GL_BLEND);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Only what changed since the last draw reaches GL: a frame has hundreds of
  // draws and most share their stages.
  for (int32_t i = 0; i < PlatStageCount; i++) {
    PlatTexture* t = Gfx.textures[i];
    GLuint name = t ? t->native : 0;
    GLuint plain = t && !t->cube ? name : 0, cube = t && t->cube ? name : 0;
    AppliedStage& a = Applied[i];
    if (!a.bound || a.plain != plain || a.cube != cube) {
      glActiveTexture(GLenum(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, plain);
      glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
      a.plain = plain;
      a.cube = cube;
      a.bound = true;
    }
    if (!a.sampled || memcmp(a.tss, Gfx.tss[i], sizeof a.tss) != 0 || a.bias != Gfx.tssf[i][PLAT_TSSF_MIP_LOD_BIAS]) {
      apply_sampler(i);
      memcpy(a.tss, Gfx.tss[i], sizeof a.tss);
      a.bias = Gfx.tssf[i][PLAT_TSSF_MIP_LOD_BIAS];
      a.sampled = true;
    }
  }
}

void gl_forget_texture_bindings() {
  for (AppliedStage& a : Applied) a.bound = false;
}

static bool apply_fixed_state() {
  float wv[16], wvp[16];
  const float* w = Gfx.transforms[PLAT_TRANSFORM_WORLD];
  const float* view = Gfx.transforms[PLAT_TRANSFORM_VIEW];
  const float* proj = Gfx.transforms[PLAT_TRANSFORM_PROJECTION];
  if (Gfx.vertex_format != PLAT_VERTEX_SCREEN) {
    for (int32_t r = 0; r < 4; r++)
      for (int32_t c = 0; c < 4; c++) {
        float s = 0;
        for (int32_t k = 0; k < 4; k++) s += w[r * 4 + k] * view[k * 4 + c];
        wv[r * 4 + c] = s;
      }
    for (int32_t r = 0; r < 4; r++)
      for (int32_t c = 0; c < 4; c++) {
        float s = 0;
        for (int32_t k = 0; k < 4; k++) s += wv[r * 4 + k] * proj[k * 4 + c];
        wvp[r * 4 + c] = s;
      }
  }
  return gl_use_fixed_program(wvp, wv);
}

// ---------------------------------------------------------------------------
// Sending written bytes: a static buffer sends everything written at its first
// draw; a dynamic one only the range the draw reads.

static void flush(GfxBuffer* b, uint64_t lo, uint64_t hi) {
  if (b->dirty_lo >= b->dirty_hi) return;
  if (b->usage == PLAT_BUFFER_STATIC) {
    lo = b->dirty_lo;
    hi = b->dirty_hi;
  }
  uint32_t s = uint32_t(lo > b->dirty_lo ? lo : b->dirty_lo);
  uint32_t e = uint32_t(hi < b->dirty_hi ? hi : b->dirty_hi);
  if (s >= e) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, b->native);
  glBufferSubData(GL_COPY_WRITE_BUFFER, s, e - s, b->data + s);
  if (s == b->dirty_lo && e == b->dirty_hi) b->dirty_lo = b->dirty_hi = 0;
  else if (s == b->dirty_lo) b->dirty_lo = e;
  else if (e == b->dirty_hi) b->dirty_hi = s;
}

struct Attribute {
  GLint size;    // components, or GL_BGRA for a packed colour
  uint32_t offset;
};
// Inputs v0 ... v4 (locations 0 ... 4) of each layout; size 0 ends a list.
static const Attribute ScreenLayout[5] = {{4, 0}, {GL_BGRA, 16}, {GL_BGRA, 20}, {2, 24}, {0, 0}};
// The fixed world layout has no specular input: location 2 reads zero.
static const Attribute WorldFixedLayout[5] = {{3, 0}, {GL_BGRA, 12}, {0, 0}, {2, 16}, {0, 0}};
static const Attribute WorldDeclLayout[5] = {{3, 0}, {GL_BGRA, 12}, {2, 16}, {GL_BGRA, 24}, {GL_BGRA, 28}};
static const Attribute MeshDeclLayout[5] = {{3, 0}, {3, 12}, {2, 24}, {0, 0}, {0, 0}};
static const Attribute BillboardDeclLayout[5] = {{3, 0}, {3, 12}, {3, 24}, {2, 36}, {GL_BGRA, 44}};

static const Attribute* current_layout() {
  switch (Gfx.vs) {
    case PLAT_VS_NONE: return Gfx.vertex_format == PLAT_VERTEX_SCREEN ? ScreenLayout : WorldFixedLayout;
    case PLAT_VS_MESH: return MeshDeclLayout;
    case PLAT_VS_BILLBOARD: return BillboardDeclLayout;
    default: return WorldDeclLayout;
  }
}

static void set_attributes(GLuint vbo, uintptr_t base, uint32_t stride) {
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const Attribute* layout = current_layout();
  for (GLuint i = 0; i < 5; i++) {
    const Attribute& a = layout[i];
    if (a.size == 0) {
      glDisableVertexAttribArray(i);
      glVertexAttrib4f(i, 0, 0, 0, 0);
      continue;
    }
    glEnableVertexAttribArray(i);
    const void* p = reinterpret_cast<const void*>(base + a.offset);
    if (a.size == GL_BGRA) glVertexAttribPointer(i, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), p);
    else glVertexAttribPointer(i, a.size, GL_FLOAT, GL_FALSE, GLsizei(stride), p);
  }
}

static GLenum primitive_mode(PlatPrimitive type) {
  if (type == PLAT_TRIANGLE_STRIP) return GL_TRIANGLE_STRIP;
  if (type == PLAT_TRIANGLE_FAN) return GL_TRIANGLE_FAN;
  return GL_TRIANGLES;
}

// Smallest and largest index of a draw; false when one lies at or beyond limit.
static bool index_range(const uint16_t* idx, uint32_t count, uint64_t base, uint64_t limit, uint32_t* lo,
                        uint32_t* hi) {
  uint32_t mn = 0xFFFF, mx = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t v = idx[i];
    if (base + v >= limit) return false;
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
  *lo = mn;
  *hi = mx;
  return count > 0;
}

static void draw_now(const GfxDraw& d) {
  gl_bind_back_buffer();
  glBindVertexArray(Vao);
  if (Gfx.vs != PLAT_VS_NONE) {
    if (!gl_use_shader_program()) return;
  } else {
    bool screen = Gfx.vertex_format == PLAT_VERTEX_SCREEN;
    if (!screen && Gfx.vertex_format != PLAT_VERTEX_WORLD) return;
    if (d.stride < (screen ? 32u : 24u)) return;
    if (!apply_fixed_state()) return;
  }
  apply_common_state();
  GLenum mode = primitive_mode(d.type);
  uint32_t lo = 0, hi = 0;

  if (d.vertices) {
    uint64_t count = d.indexed ? uint64_t(d.first_vertex) + d.vertex_count : d.vertex_count;
    if (d.indexed && !index_range(d.indices, d.index_count, 0, count, &lo, &hi)) return;
    if (d.indexed && lo < d.first_vertex) return;
    glBindBuffer(GL_ARRAY_BUFFER, StreamVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * d.stride), d.vertices, GL_STREAM_DRAW);
    set_attributes(StreamVbo, 0, d.stride);
    if (d.indexed) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, StreamIbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.index_count) * 2, d.indices, GL_STREAM_DRAW);
      glDrawElements(mode, GLsizei(d.index_count), GL_UNSIGNED_SHORT, nullptr);
    } else {
      glDrawArrays(mode, 0, GLsizei(d.vertex_count));
    }
    return;
  }

  GfxBuffer* vb = &Gfx.stream->b;
  uint64_t capacity = vb->size / d.stride;
  if (d.indexed) {
    GfxBuffer* ib = &Gfx.indices->b;
    const uint16_t* idx = reinterpret_cast<const uint16_t*>(ib->data) + d.first_index;
    if (!index_range(idx, d.index_count, Gfx.base_vertex, capacity, &lo, &hi)) return;
    flush(vb, (uint64_t(Gfx.base_vertex) + lo) * d.stride, (uint64_t(Gfx.base_vertex) + hi + 1) * d.stride);
    flush(ib, uint64_t(d.first_index) * 2, (uint64_t(d.first_index) + d.index_count) * 2);
    set_attributes(vb->native, 0, d.stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->native);
    glDrawElementsBaseVertex(mode, GLsizei(d.index_count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(d.first_index) * 2), GLint(Gfx.base_vertex));
  } else {
    flush(vb, uint64_t(d.first_vertex) * d.stride, (uint64_t(d.first_vertex) + d.vertex_count) * d.stride);
    set_attributes(vb->native, 0, d.stride);
    glDrawArrays(mode, GLint(d.first_vertex), GLsizei(d.vertex_count));
  }
}

// A software rasteriser starts on the frame's draws only when it is told to;
// a flush every so many draws lets its threads rasterise while this thread
// still submits the rest of the frame.
static const int32_t DrawsPerFlush = 60;
static int32_t DrawsSinceFlush = 0;

void gl_draw(const GfxDraw& d) {
  draw_now(d);
  if (++DrawsSinceFlush >= DrawsPerFlush) {
    glFlush();
    DrawsSinceFlush = 0;
  }
}

void gl_frame_presented() { DrawsSinceFlush = 0; }
