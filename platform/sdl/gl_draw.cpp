// Fixed-function drawing on OpenGL: one internal GLSL 330 program reproduces
// the screen and world vertex formats, the texture stage combiners, specular,
// exponential fog and the alpha test; blending, depth and culling map onto GL
// state. Draws read the recorded state of the common device code.
#include "platform/sdl/gl_internal.h"

#include <cstdio>
#include <cstring>

static const char* const VertexSource = R"(#version 330 core
layout(location = 0) in vec4 in_pos;
layout(location = 1) in vec4 in_diffuse;
layout(location = 2) in vec4 in_specular;
layout(location = 3) in vec2 in_uv;
uniform int u_screen;         // 1: x, y in pixels, z, rhw
uniform vec4 u_viewport;      // x, y, width, height in pixels from the top-left
uniform mat4 u_wvp;           // world x view x projection (row-vector convention)
uniform mat4 u_wv;            // world x view
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
out float v_depth;
void main() {
  if (u_screen != 0) {
    // Pixel centres lie on integer coordinates; GL's lie half a pixel further.
    float w = in_pos.w > 0.0 ? 1.0 / in_pos.w : 1.0;
    vec2 ndc = vec2((in_pos.x + 0.5 - u_viewport.x) * 2.0 / u_viewport.z - 1.0,
                    1.0 - (in_pos.y + 0.5 - u_viewport.y) * 2.0 / u_viewport.w);
    gl_Position = vec4(ndc * w, (2.0 * in_pos.z - 1.0) * w, w);
    v_depth = w;
  } else {
    vec4 p = vec4(in_pos.xyz, 1.0);
    vec4 c = u_wvp * p;
    gl_Position = vec4(c.x, c.y, 2.0 * c.z - c.w, c.w);  // depth 0 ... w to -w ... w
    v_depth = (u_wv * p).z;
  }
  v_diffuse = in_diffuse;
  v_specular = in_specular;
  v_uv = in_uv;
}
)";

static const char* const FragmentHead = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
in float v_depth;
uniform sampler2D u_tex0;
uniform sampler2D u_tex1;
uniform sampler2D u_tex2;
uniform sampler2D u_tex3;
uniform ivec3 u_colour_op[4];  // op, arg1, arg2
uniform ivec3 u_alpha_op[4];
uniform int u_has_texture[4];
uniform int u_specular;
uniform int u_fog;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
uniform int u_alpha_func;      // -1: no alpha test
uniform int u_alpha_ref;
out vec4 frag;

// Ops: 0 disable, 1 select arg1, 2 select arg2, 3 modulate.
// Args: 0 texture, 1 diffuse, 2 current.
vec4 argument(int a, vec4 tex, vec4 current) {
  if (a == 0) return tex;
  if (a == 1) return v_diffuse;
  return current;
}
vec4 combine(int op, vec4 a1, vec4 a2) {
  if (op == 1) return a1;
  if (op == 2) return a2;
  return a1 * a2;
}
bool stage(int i, vec4 texel, inout vec4 current) {
  ivec3 c = u_colour_op[i];
  if (c.x == 0) return false;
  vec4 tex = u_has_texture[i] != 0 ? texel : current;
  vec3 rgb = combine(c.x, argument(c.y, tex, current), argument(c.z, tex, current)).rgb;
  ivec3 a = u_alpha_op[i];
  float alpha = a.x == 0 ? current.a : combine(a.x, argument(a.y, tex, current), argument(a.z, tex, current)).a;
  current = vec4(rgb, alpha);
  return true;
}
)";

// After the alpha test: the main function.
static const char* const FragmentMain = R"(
void main() {
  vec4 current = v_diffuse;
  if (stage(0, texture(u_tex0, v_uv), current) && stage(1, texture(u_tex1, v_uv), current) &&
      stage(2, texture(u_tex2, v_uv), current))
    stage(3, texture(u_tex3, v_uv), current);
  current = clamp(current, 0.0, 1.0);
  if (u_specular != 0) current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));
  if (u_fog != 0) {
    float f = clamp(exp(-u_fog_density * abs(v_depth)), 0.0, 1.0);
    current.rgb = mix(u_fog_colour, current.rgb, f);
  }
  if (u_alpha_func >= 0 && !passes(u_alpha_func, int(current.a * 255.0 + 0.5), u_alpha_ref)) discard;
  frag = current;
}
)";

struct FixedProgram {
  GLuint program;
  GLint screen, viewport, wvp, wv, colour_op, alpha_op, has_texture, specular, fog, fog_colour, fog_density,
      alpha_func, alpha_ref;
};

static FixedProgram Fixed;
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
  char message[2048] = "";
  const char* vertex[1] = {VertexSource};
  const char* fragment[3] = {FragmentHead, GlslAlphaTest, FragmentMain};
  GLuint vs = gl_compile_shader(GL_VERTEX_SHADER, vertex, 1, "fixed-function vertex", message, sizeof message);
  GLuint fs = vs ? gl_compile_shader(GL_FRAGMENT_SHADER, fragment, 3, "fixed-function pixel", message, sizeof message) : 0;
  if (!vs || !fs) {
    fprintf(stderr, "GL shader: %s\n", message);
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  Fixed.program = p;
  Fixed.screen = glGetUniformLocation(p, "u_screen");
  Fixed.viewport = glGetUniformLocation(p, "u_viewport");
  Fixed.wvp = glGetUniformLocation(p, "u_wvp");
  Fixed.wv = glGetUniformLocation(p, "u_wv");
  Fixed.colour_op = glGetUniformLocation(p, "u_colour_op");
  Fixed.alpha_op = glGetUniformLocation(p, "u_alpha_op");
  Fixed.has_texture = glGetUniformLocation(p, "u_has_texture");
  Fixed.specular = glGetUniformLocation(p, "u_specular");
  Fixed.fog = glGetUniformLocation(p, "u_fog");
  Fixed.fog_colour = glGetUniformLocation(p, "u_fog_colour");
  Fixed.fog_density = glGetUniformLocation(p, "u_fog_density");
  Fixed.alpha_func = glGetUniformLocation(p, "u_alpha_func");
  Fixed.alpha_ref = glGetUniformLocation(p, "u_alpha_ref");
  glUseProgram(p);
  const char* names[PlatStageCount] = {"u_tex0", "u_tex1", "u_tex2", "u_tex3"};
  for (int32_t i = 0; i < PlatStageCount; i++) glUniform1i(glGetUniformLocation(p, names[i]), i);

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
  if (Fixed.program) glDeleteProgram(Fixed.program);
  if (Vao) glDeleteVertexArrays(1, &Vao);
  if (StreamVbo) glDeleteBuffers(1, &StreamVbo);
  if (StreamIbo) glDeleteBuffers(1, &StreamIbo);
  if (Samplers[0]) glDeleteSamplers(PlatStageCount, Samplers);
  memset(&Fixed, 0, sizeof Fixed);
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

static void apply_fixed_state() {
  const uint32_t* rs = Gfx.rs;
  const GfxViewport& v = Gfx.viewport;
  glUseProgram(Fixed.program);
  glUniform1i(Fixed.screen, Gfx.vertex_format == PLAT_VERTEX_SCREEN ? 1 : 0);
  glUniform4f(Fixed.viewport, float(v.x), float(v.y), float(v.width), float(v.height));
  float wv[16], wvp[16];
  const float* w = Gfx.transforms[PLAT_TRANSFORM_WORLD];
  const float* view = Gfx.transforms[PLAT_TRANSFORM_VIEW];
  const float* proj = Gfx.transforms[PLAT_TRANSFORM_PROJECTION];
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
  // A row-major matrix read as column-major is its transpose: GLSL's m * p
  // then equals the row-vector product p x M.
  glUniformMatrix4fv(Fixed.wvp, 1, GL_FALSE, wvp);
  glUniformMatrix4fv(Fixed.wv, 1, GL_FALSE, wv);

  GLint cop[PlatStageCount * 3], aop[PlatStageCount * 3], has[PlatStageCount];
  for (int32_t i = 0; i < PlatStageCount; i++) {
    const uint32_t* s = Gfx.tss[i];
    cop[i * 3 + 0] = GLint(s[PLAT_TSS_COLOUR_OP]);
    cop[i * 3 + 1] = GLint(s[PLAT_TSS_COLOUR_ARG1]);
    cop[i * 3 + 2] = GLint(s[PLAT_TSS_COLOUR_ARG2]);
    aop[i * 3 + 0] = GLint(s[PLAT_TSS_ALPHA_OP]);
    aop[i * 3 + 1] = GLint(s[PLAT_TSS_ALPHA_ARG1]);
    aop[i * 3 + 2] = GLint(s[PLAT_TSS_ALPHA_ARG2]);
    PlatTexture* t = Gfx.textures[i];
    // Cube textures only serve the shader programs.
    has[i] = t && !t->cube && t->native ? 1 : 0;
  }
  glUniform3iv(Fixed.colour_op, PlatStageCount, cop);
  glUniform3iv(Fixed.alpha_op, PlatStageCount, aop);
  glUniform1iv(Fixed.has_texture, PlatStageCount, has);
  glUniform1i(Fixed.specular, rs[PLAT_RS_SPECULAR] ? 1 : 0);
  glUniform1i(Fixed.fog, rs[PLAT_RS_FOG] ? 1 : 0);
  uint32_t fc = rs[PLAT_RS_FOG_COLOUR];
  glUniform3f(Fixed.fog_colour, float((fc >> 16) & 255) / 255.0f, float((fc >> 8) & 255) / 255.0f,
              float(fc & 255) / 255.0f);
  glUniform1f(Fixed.fog_density, Gfx.rsf[PLAT_RSF_FOG_DENSITY]);
  glUniform1i(Fixed.alpha_func, rs[PLAT_RS_ALPHA_TEST] ? GLint(rs[PLAT_RS_ALPHA_FUNC]) : -1);
  glUniform1i(Fixed.alpha_ref, GLint(rs[PLAT_RS_ALPHA_REF] & 255));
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

void gl_draw(const GfxDraw& d) {
  gl_bind_back_buffer();
  glBindVertexArray(Vao);
  if (Gfx.vs != PLAT_VS_NONE) {
    if (!gl_use_shader_program()) return;
  } else {
    bool screen = Gfx.vertex_format == PLAT_VERTEX_SCREEN;
    if (!screen && Gfx.vertex_format != PLAT_VERTEX_WORLD) return;
    if (d.stride < (screen ? 32u : 24u)) return;
    apply_fixed_state();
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
