// The shader programs of the OpenGL device: GLSL 330 translations of the
// world, mesh and billboard vertex shaders and of the ground, billboard and
// mesh pixel shaders, with the constant registers as the uniform arrays c[]
// (vertex) and pc[] (pixel) indexed by register number; fog and alpha test are
// applied after the pixel shader as the fixed-function stages do.
#include "platform/sdl/gl_internal.h"

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Vertex shaders. Register c16 ... c19 hold the transposed (world-)view-
// projection, so a row-vector product p x M is four dot products. Clip space
// follows the device convention (depth 0 ... w); GL wants -w ... w.

static const char* const VertexHead = R"(#version 330 core
uniform vec4 c[32];
out vec4 oD0;
out vec4 oD1;
out vec4 oT0;
out vec4 oT1;
out vec4 oT2;
out vec4 oT3;
out vec4 oL;  // ground shaders: the light of environment cube 0 along the normal
out float oFog;
vec4 clip_of(vec4 p) { return vec4(dot(p, c[16]), dot(p, c[17]), dot(p, c[18]), dot(p, c[19])); }
void emit(vec4 clip) {
  oFog = length(clip.xyz);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
}
vec3 reflection(vec3 n, vec3 e) { return 2.0 * dot(n, e) * n - e; }
)";

// The 32-byte world vertex: v1 is the packed normal, v3 the layer weights and
// shade, v4 passed through.
static const char* const WorldInputs = R"(
layout(location = 0) in vec3 v0;
layout(location = 1) in vec4 v1;
layout(location = 2) in vec2 v2;
layout(location = 3) in vec4 v3;
layout(location = 4) in vec4 v4;
vec3 unpacked_normal() { return v1.xyz * c[0].x - c[0].y; }
)";

static const char* const MeshInputs = R"(
layout(location = 0) in vec3 v0;
layout(location = 1) in vec3 v1;
layout(location = 2) in vec2 v2;
)";

static const char* const BillboardInputs = R"(
layout(location = 0) in vec3 v0;
layout(location = 1) in vec3 v1;
layout(location = 2) in vec3 v2;
layout(location = 3) in vec2 v3;
layout(location = 4) in vec4 v4;
)";

struct VertexShaderSource {
  const char* name;
  const char* inputs;
  const char* body;
};

static const VertexShaderSource VertexShaders[PLAT_VS_COUNT] = {
    {"", nullptr, nullptr},
    // The ground's light (cube 0 along the vertex normal) is looked up per
    // vertex, here and in the reflecting ground's shaders: it changes slowly
    // across a ground triangle, and a cube fetch per pixel is the dearest part
    // of the ground on a software rasteriser.
    {"vs_ground3", WorldInputs, R"(
uniform samplerCube s0;
void main() {
  vec4 p = vec4(v0, 1.0) + c[25];
  emit(clip_of(p));
  oT0 = vec4(unpacked_normal(), 1.0);
  oL = textureLod(s0, oT0.xyz, 0.0);
  oT1 = vec4(dot(p, c[1]), dot(p, c[2]), 0.0, 1.0);
  oT2 = vec4(dot(p, c[3]), dot(p, c[4]), 0.0, 1.0);
  oT3 = vec4(dot(p, c[5]), dot(p, c[6]), 0.0, 1.0);
  oD0 = v3;
  oD1 = v4;
})"},
    {"vs_ground_uv", WorldInputs, R"(
uniform samplerCube s0;
void main() {
  vec4 p = vec4(v0, 1.0);
  emit(clip_of(p));
  oT0 = vec4(unpacked_normal(), 1.0);
  oL = textureLod(s0, oT0.xyz, 0.0);
  oT1 = vec4(v2, 0.0, 1.0);
  oT2 = oT1;
  oT3 = vec4(dot(p, c[5]), dot(p, c[6]), 0.0, 1.0);
  oD0 = v3;
  oD1 = v4;
})"},
    {"vs_reflect", WorldInputs, R"(
uniform samplerCube s0;
void main() {
  vec4 p = vec4(v0, 1.0);
  emit(clip_of(p));
  vec3 n = unpacked_normal();
  oL = textureLod(s0, n, 0.0);
  oT1 = vec4(reflection(n, c[20].xyz - v0), 1.0);
  oT2 = vec4(v2, 0.0, 1.0);
  oT3 = oT2;
  oD0 = v3;
  oD1 = v4;
})"},
    {"vs_reflect2", WorldInputs, R"(
uniform samplerCube s0;
void main() {
  vec4 p = vec4(v0, 1.0);
  emit(clip_of(p));
  vec3 n = unpacked_normal();
  oL = textureLod(s0, n, 0.0);
  oT1 = vec4(reflection(n, c[20].xyz - v0), 1.0);
  oT2 = vec4(v2, 0.0, 1.0);
  oT3 = oT1;
  oD0 = v3;
  oD1 = v4;
})"},
    {"vs_reflect_planar", WorldInputs, R"(
uniform samplerCube s0;
void main() {
  vec4 p = vec4(v0, 1.0);
  emit(clip_of(p));
  vec3 n = unpacked_normal();
  oL = textureLod(s0, n, 0.0);
  oT1 = vec4(reflection(n, c[20].xyz - v0), 1.0);
  oT2 = vec4(v2, 0.0, 1.0);
  oT3 = vec4(dot(p, c[3]), dot(p, c[4]), 0.0, 1.0);
  oD0 = v3;
  oD1 = v4;
})"},
    // c4 ... c7 world matrix, c8 ... c10 its rotation, c3 the eye, c20 ... c23
    // the texture matrix, c24 the reflection tint (rgb) and its floor (w).
    {"vs_mesh", MeshInputs, R"(
void main() {
  vec4 p = vec4(v0, 1.0);
  emit(clip_of(p));
  vec3 N = vec3(dot(v1, c[8].xyz), dot(v1, c[9].xyz), dot(v1, c[10].xyz));
  vec3 P = vec3(dot(p, c[4]), dot(p, c[5]), dot(p, c[6]));
  vec3 e = c[3].xyz - P;
  vec3 R = reflection(N, e);
  float g = c[0].y - max(dot(N, e), c[0].x) / max(length(e), 1e-6);
  oD0 = g * g * c[24].xyzz + c[24].w;
  oD1 = vec4(0.0);
  oT0 = vec4(N, 1.0);
  vec4 uv = vec4(v2, 1.0, 1.0);
  oT1 = vec4(dot(uv, c[20]), dot(uv, c[21]), 0.0, 1.0);
  oT2 = vec4(R, 1.0);
  oT3 = oT2;
})"},
    // c25: 100 units ahead of the camera minus the camera position, so
    // v1 + c25 points from (near) the eye to the object.
    {"vs_billboard", BillboardInputs, R"(
void main() {
  vec3 d = v1 + c[25].xyz;
  d.y = 0.0;
  float len = length(d);
  d = len > 0.0 ? d / len : vec3(0.0, 0.0, 1.0);
  vec3 r1 = vec3(d.z, 0.0, d.x), r2 = vec3(0.0, 1.0, 0.0), r3 = vec3(-d.x, 0.0, d.z);
  vec3 world = vec3(dot(v0, r1), dot(v0, r2), dot(v0, r3)) + v1;
  emit(clip_of(vec4(world, 1.0)));
  oT0 = vec4(dot(v2, r1), dot(v2, r2), dot(v2, r3), 1.0);
  oT1 = vec4(v3, 0.0, 1.0);
  oT2 = vec4(0.0);
  oT3 = vec4(0.0);
  oD0 = v4;
  oD1 = vec4(0.0);
})"},
};

// ---------------------------------------------------------------------------
// Pixel shaders. Tk is the texel of stage k, D the colour oD0; W and L are the
// ground shaders' layer weights with shade and the light of environment cube
// 0. The result is clamped to 0 ... 1, then fogged and alpha tested.

const char* const GlslAlphaTest = R"(
bool passes(int func, int a, int ref) {
  if (func == 0) return false;
  if (func == 1) return a < ref;
  if (func == 2) return a == ref;
  if (func == 3) return a <= ref;
  if (func == 4) return a > ref;
  if (func == 5) return a != ref;
  if (func == 6) return a >= ref;
  return true;
}
)";

static const char* const PixelHead = R"(#version 330 core
in vec4 oD0;
in vec4 oD1;
in vec4 oT0;
in vec4 oT1;
in vec4 oT2;
in vec4 oT3;
in vec4 oL;
in float oFog;
uniform vec4 pc[8];
uniform int u_fog;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
uniform int u_alpha_func;  // -1: no alpha test
uniform int u_alpha_ref;
out vec4 frag;
vec4 D;
vec4 W() { return clamp(8.0 * oD0 - 3.5, 0.0, 1.0); }
)";

// After the alpha test: the shader's own shade() and the main function.
static const char* const PixelMain = R"(
vec4 shade();
void main() {
  D = oD0;
  vec4 colour = clamp(shade(), 0.0, 1.0);
  if (u_fog != 0) colour.rgb = mix(u_fog_colour, colour.rgb, clamp(exp(-u_fog_density * oFog), 0.0, 1.0));
  if (u_alpha_func >= 0 && !passes(u_alpha_func, int(colour.a * 255.0 + 0.5), u_alpha_ref)) discard;
  frag = colour;
}
)";

// For measuring what the triangles cost apart from their pixels
// (DRIVETEST_GL_PLAIN_SHADERS=1): every pixel shader above (ground,
// billboards, meshes; not the fixed-function programs) draws its vertex
// colour, without textures, fog or alpha test. Draws and states stay as they
// are; the vertex shaders lose only what fed the pixel shaders alone.
static const char* const PlainPixelMain = R"(
void main() {
  frag = oD0;
}
)";

struct PixelShaderSource {
  const char* name;
  const char* body;
};

// Samplers: s0 ... s3 on texture units 0 ... 3.
static const PixelShaderSource PixelShaders[PLAT_PS_COUNT] = {
    {"", nullptr},
    {"ps_ground3", R"(
uniform sampler2D s1, s2, s3;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xy), T3 = texture(s3, oT3.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  vec4 m = mix(mix(T1, T2, T1.a * T2.a * w.r), T3, T3.a * w.g);
  return vec4(2.0 * L * m.rgb, 1.0);
})"},
    {"ps_ground3b", R"(
uniform sampler2D s1, s2, s3;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xy), T3 = texture(s3, oT3.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  vec4 m = mix(mix(T1, T2, T2.a * w.r), T3, T1.a * T3.a * w.g);
  return vec4(2.0 * L * m.rgb, 1.0);
})"},
    {"ps_env_gloss", R"(
uniform samplerCube s1;
uniform sampler2D s2;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xyz), T2 = texture(s2, oT2.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  float grey = (T2.r + T2.g + T2.b) * 0.3333;
  return vec4(T2.rgb * L + grey * (T1.rgb - T1.a * w.a), T2.a);
})"},
    {"ps_glint", R"(
uniform samplerCube s1;
uniform sampler2D s2;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xyz), T2 = texture(s2, oT2.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  return vec4(2.0 * L * T2.rgb + T1.a * (1.0 - w.a) * T2.a, T2.a);
})"},
    {"ps_glint_env2", R"(
uniform samplerCube s1, s3;
uniform sampler2D s2;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xyz), T2 = texture(s2, oT2.xy), T3 = texture(s3, oT3.xyz);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  vec3 c = T2.rgb * L + T2.rgb * (T1.rgb - T1.a * w.a);
  c = mix(c, T3.rgb, 0.3 * T2.a);
  return vec4(c + T3.a * T2.a * (1.0 - w.a), T2.a);
})"},
    {"ps_glint_mix", R"(
uniform samplerCube s1;
uniform sampler2D s2, s3;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xyz), T2 = texture(s2, oT2.xy), T3 = texture(s3, oT3.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  vec4 m = mix(T2, T3, w.r);
  return vec4(2.0 * L * m.rgb + T1.a * (1.0 - w.a) * m.a, T2.a);
})"},
    {"ps_glint_mix_alpha", R"(
uniform samplerCube s1;
uniform sampler2D s2, s3;
vec4 shade() {
  vec4 T0 = oL, T1 = texture(s1, oT1.xyz), T2 = texture(s2, oT2.xy), T3 = texture(s3, oT3.xy);
  vec4 w = W();
  vec3 L = T0.rgb - T0.a * w.a;
  float k = w.r * T3.a;
  vec4 m = mix(T2, T3, k);
  return vec4(2.0 * L * m.rgb + T1.a * (1.0 - w.a) * T2.a * (1.0 - k), T2.a);
})"},
    {"ps_billboard", R"(
uniform samplerCube s0;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy);
  return vec4((T0.rgb - T0.a * D.a + D.rgb) * T1.rgb, T1.a);
})"},
    // Mesh materials: c0 diffuse (alpha = opacity), c1 ambient, c2 specular,
    // c3 second specular, c5 and c6 the extra diffuse and specular colours.
    {"ps_mesh0", R"(
uniform samplerCube s0, s2, s3;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb;
  return vec4(2.0 * (mix(B, T3.rgb * 0.5, D.rgb) + pc[2].rgb * T3.a), pc[0].a);
})"},
    {"ps_mesh1", R"(
uniform samplerCube s0, s2, s3;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = (pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb) * T1.rgb;
  return vec4(2.0 * (mix(B, T3.rgb * 0.5, D.rgb) + pc[2].rgb * T3.a), pc[0].a * T1.a);
})"},
    {"ps_mesh2", R"(
uniform samplerCube s0, s2, s3;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = (pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb) * T1.rgb;
  vec3 R = mix(B, T3.rgb * 0.5, D.rgb) + pc[2].rgb * T3.a;
  return vec4(2.0 * mix(B, R, T1.a), pc[0].a * T1.a);
})"},
    {"ps_mesh3", R"(
uniform samplerCube s0, s2, s3;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb;
  vec3 Bs = B + pc[2].rgb * T3.a;
  vec3 P = pc[5].rgb * T1.rgb * T0.rgb + pc[6].rgb * T3.a;
  return vec4(mix(2.0 * mix(Bs, P, T1.a), T3.rgb, D.rgb), pc[0].a);
})"},
    {"ps_mesh4", R"(
uniform samplerCube s0, s2, s3;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb;
  vec3 Bs = mix(2.0 * (B + pc[2].rgb * T3.a), T3.rgb, D.rgb) * 0.5;
  vec3 P = pc[5].rgb * T1.rgb * T0.rgb + pc[6].rgb * T3.a;
  return vec4(2.0 * mix(Bs, P, T1.a), pc[0].a);
})"},
    {"ps_mesh5", R"(
uniform samplerCube s0, s2, s3;
uniform sampler2D s1;
vec4 shade() {
  vec4 T0 = texture(s0, oT0.xyz), T1 = texture(s1, oT1.xy), T2 = texture(s2, oT2.xyz), T3 = texture(s3, oT3.xyz);
  vec3 B = pc[0].rgb * T0.rgb + pc[1].rgb + pc[3].rgb * T2.rgb;
  vec3 X = mix(B, B * T1.rgb, T1.a);
  return vec4(2.0 * (mix(X, T3.rgb * 0.5, D.rgb) + pc[2].rgb * T3.a), pc[0].a);
})"},
};

// The pairs the renderer draws with, linked at creation so that a fault shows
// at start-up; any other pair is linked when first drawn.
static const struct {
  PlatVertexShader vs;
  PlatPixelShader ps;
} UsedPairs[] = {
    {PLAT_VS_GROUND3, PLAT_PS_GROUND3},          {PLAT_VS_GROUND_UV, PLAT_PS_GROUND3B},
    {PLAT_VS_REFLECT, PLAT_PS_ENV_GLOSS},        {PLAT_VS_REFLECT, PLAT_PS_GLINT},
    {PLAT_VS_REFLECT2, PLAT_PS_GLINT_ENV2},      {PLAT_VS_REFLECT, PLAT_PS_GLINT_MIX},
    {PLAT_VS_REFLECT, PLAT_PS_GLINT_MIX_ALPHA},  {PLAT_VS_REFLECT_PLANAR, PLAT_PS_GLINT_MIX_ALPHA},
    {PLAT_VS_BILLBOARD, PLAT_PS_BILLBOARD},      {PLAT_VS_MESH, PLAT_PS_MESH0},
    {PLAT_VS_MESH, PLAT_PS_MESH1},               {PLAT_VS_MESH, PLAT_PS_MESH2},
    {PLAT_VS_MESH, PLAT_PS_MESH3},               {PLAT_VS_MESH, PLAT_PS_MESH4},
    {PLAT_VS_MESH, PLAT_PS_MESH5},
};

struct ShaderProgram {
  GLuint program;
  bool failed;
  GLint c, pc, fog, fog_colour, fog_density, alpha_func, alpha_ref;
  // What the program's uniforms hold: a draw sends only what changed (most
  // draws of a pass share their constants, and each upload costs the driver).
  bool sent;
  float c_sent[PlatVertexConstantCount][4];
  float pc_sent[PlatPixelConstantCount][4];
  GLint fog_sent, alpha_func_sent, alpha_ref_sent;
  uint32_t fog_colour_sent;
  float fog_density_sent;
};

static bool ShadersCreated = false;
static GLuint VertexObjects[PLAT_VS_COUNT];
static GLuint PixelObjects[PLAT_PS_COUNT];
static ShaderProgram Programs[PLAT_VS_COUNT][PLAT_PS_COUNT];

GLuint gl_compile_shader(GLenum type, const char* const* parts, int32_t part_count, const char* name,
                         char* message, int32_t size) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, part_count, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[2048] = "";
  glGetShaderInfoLog(s, sizeof log, nullptr, log);
  if (size > 0) snprintf(message, size_t(size), "%s: %s", name, log);
  glDeleteShader(s);
  return 0;
}

void gl_bind_sampler_units(GLuint program, const char* const names[PlatStageCount]) {
  glUseProgram(program);
  for (int32_t i = 0; i < PlatStageCount; i++) {
    GLint loc = glGetUniformLocation(program, names[i]);
    if (loc >= 0) glUniform1i(loc, i);
  }
}

bool gl_uniform_changed(bool all, float* sent, const float* value, size_t n) {
  if (!all && memcmp(sent, value, n * sizeof(float)) == 0) return false;
  memcpy(sent, value, n * sizeof(float));
  return true;
}

void gl_uniform_colour(GLint location, uint32_t rgb, bool all, uint32_t* sent) {
  if (!all && rgb == *sent) return;
  glUniform3f(location, float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f);
  *sent = rgb;
}

static bool link_program(PlatVertexShader vs, PlatPixelShader ps, char* message, int32_t size) {
  ShaderProgram& sp = Programs[vs][ps];
  if (sp.program) return true;
  if (sp.failed || !VertexObjects[vs] || !PixelObjects[ps]) return false;
  GLuint p = glCreateProgram();
  glAttachShader(p, VertexObjects[vs]);
  glAttachShader(p, PixelObjects[ps]);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = "";
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (size > 0) snprintf(message, size_t(size), "%s + %s: %s", VertexShaders[vs].name, PixelShaders[ps].name, log);
    glDeleteProgram(p);
    sp.failed = true;
    return false;
  }
  sp.program = p;
  gl_count_program_link();
  if (ShadersCreated)
    fprintf(stderr, "GL: shader pair compiled during the drive: %s + %s\n", VertexShaders[vs].name, PixelShaders[ps].name);
  sp.c = glGetUniformLocation(p, "c");
  sp.pc = glGetUniformLocation(p, "pc");
  sp.fog = glGetUniformLocation(p, "u_fog");
  sp.fog_colour = glGetUniformLocation(p, "u_fog_colour");
  sp.fog_density = glGetUniformLocation(p, "u_fog_density");
  sp.alpha_func = glGetUniformLocation(p, "u_alpha_func");
  sp.alpha_ref = glGetUniformLocation(p, "u_alpha_ref");
  static const char* const samplers[PlatStageCount] = {"s0", "s1", "s2", "s3"};
  gl_bind_sampler_units(p, samplers);
  return true;
}

void gl_count_program_link() { gfx_count_program_link(ShadersCreated); }

void gl_release_shaders() {
  ShadersCreated = false;
  for (auto& row : Programs)
    for (ShaderProgram& sp : row)
      if (sp.program) glDeleteProgram(sp.program);
  for (GLuint& s : VertexObjects)
    if (s) glDeleteShader(s);
  for (GLuint& s : PixelObjects)
    if (s) glDeleteShader(s);
  memset(Programs, 0, sizeof Programs);
  memset(VertexObjects, 0, sizeof VertexObjects);
  memset(PixelObjects, 0, sizeof PixelObjects);
}

bool gl_create_shaders(char* message, int32_t size) {
  gl_release_shaders();
  for (int32_t v = 1; v < PLAT_VS_COUNT; v++) {
    const char* parts[3] = {VertexHead, VertexShaders[v].inputs, VertexShaders[v].body};
    VertexObjects[v] = gl_compile_shader(GL_VERTEX_SHADER, parts, 3, VertexShaders[v].name, message, size);
    if (!VertexObjects[v]) return false;
  }
  bool plain_pixels = gl_measuring_switch("DRIVETEST_GL_PLAIN_SHADERS");
  if (plain_pixels) fprintf(stderr, "GL: DRIVETEST_GL_PLAIN_SHADERS=1, the ground, billboard and mesh shaders draw vertex colours only\n");
  for (int32_t p = 1; p < PLAT_PS_COUNT; p++) {
    const char* parts[4] = {PixelHead, GlslAlphaTest, PixelMain, PixelShaders[p].body};
    if (plain_pixels) parts[2] = PlainPixelMain, parts[3] = "";
    PixelObjects[p] = gl_compile_shader(GL_FRAGMENT_SHADER, parts, 4, PixelShaders[p].name, message, size);
    if (!PixelObjects[p]) return false;
  }
  for (const auto& pair : UsedPairs)
    if (!link_program(pair.vs, pair.ps, message, size)) return false;
  // The last step of the device's start-up: every program a drive draws
  // with is linked now.
  ShadersCreated = true;
  gl_fixed_start_up_done();
  return true;
}

bool gl_use_shader_program() {
  if (!link_program(Gfx.vs, Gfx.ps, nullptr, 0)) return false;
  ShaderProgram& sp = Programs[Gfx.vs][Gfx.ps];
  const uint32_t* rs = Gfx.rs;
  glUseProgram(sp.program);
  bool all = !sp.sent;
  sp.sent = true;
  if (gl_uniform_changed(all, &sp.c_sent[0][0], &Gfx.vs_const[0][0], 4 * PlatVertexConstantCount))
    glUniform4fv(sp.c, PlatVertexConstantCount, &Gfx.vs_const[0][0]);
  if (sp.pc >= 0 && gl_uniform_changed(all, &sp.pc_sent[0][0], &Gfx.ps_const[0][0], 4 * PlatPixelConstantCount))
    glUniform4fv(sp.pc, PlatPixelConstantCount, &Gfx.ps_const[0][0]);
  GLint fog = rs[PLAT_RS_FOG] ? 1 : 0;
  if (all || fog != sp.fog_sent) glUniform1i(sp.fog, sp.fog_sent = fog);
  gl_uniform_colour(sp.fog_colour, rs[PLAT_RS_FOG_COLOUR], all, &sp.fog_colour_sent);
  if (gl_uniform_changed(all, &sp.fog_density_sent, &Gfx.rsf[PLAT_RSF_FOG_DENSITY], 1))
    glUniform1f(sp.fog_density, Gfx.rsf[PLAT_RSF_FOG_DENSITY]);
  GLint func = rs[PLAT_RS_ALPHA_TEST] ? GLint(rs[PLAT_RS_ALPHA_FUNC]) : -1;
  if (all || func != sp.alpha_func_sent) glUniform1i(sp.alpha_func, sp.alpha_func_sent = func);
  GLint ref = GLint(rs[PLAT_RS_ALPHA_REF] & 255);
  if (all || ref != sp.alpha_ref_sent) glUniform1i(sp.alpha_ref, sp.alpha_ref_sent = ref);
  return true;
}
