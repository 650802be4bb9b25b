// The fixed-function pipeline on OpenGL as one small GLSL 330 program per
// state set: the vertex format (screen or world), each enabled texture stage's
// colour and alpha combiner with its arguments, specular, exponential fog and
// the alpha test's comparison are written into the source, so a software
// rasteriser runs only what the state asks for. The state sets the renderer
// uses are compiled when the device is created; any other is compiled when
// first drawn and counted, so a compile during a drive shows.
#include "platform/sdl/gl_internal.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct StageKey {
  uint8_t colour_op, colour_arg1, colour_arg2;  // PlatStageOp, PlatStageArg
  uint8_t alpha_op, alpha_arg1, alpha_arg2;
  bool texture;  // a plain texture is bound (otherwise its texel reads as current)
};

struct FixedKey {
  bool screen;        // transformed screen vertices (x, y in pixels, z, rhw)
  bool specular;
  bool fog;
  int8_t alpha_func;  // PlatCompare, -1 without alpha test
  int8_t stages;      // stages up to the first disabled one
  StageKey stage[PlatStageCount];
};

// The state sets the renderer draws with: the sky, sun, HUD, text, tyre marks,
// particles, shadows, car glow and the world batch. Found by driving the
// sample world through every camera and overlay; a set missing here still
// draws, after a compile that the debug output names in this table's form.
const uint8_t DIS = PLAT_OP_DISABLE, SEL1 = PLAT_OP_SELECT_ARG1, SEL2 = PLAT_OP_SELECT_ARG2,
              MOD = PLAT_OP_MODULATE;
const uint8_t TEX = PLAT_ARG_TEXTURE, DIF = PLAT_ARG_DIFFUSE, CUR = PLAT_ARG_CURRENT;
const FixedKey KnownStates[] = {
#include "platform/sdl/gl_fixed_states.inc"
};

struct FixedProgram {
  FixedKey key;
  GLuint program;
  GLint viewport, wvp, wv, fog_colour, fog_density, alpha_ref;
  // The values the uniforms hold (sent: any at all): only changes are sent.
  bool sent;
  float viewport_sent[4], wvp_sent[16], wv_sent[16];
  uint32_t fog_colour_sent;
  float fog_density_sent;
  GLint alpha_ref_sent;
};

std::vector<FixedProgram> Programs;
int32_t LastUsed = -1;
GLuint ScreenVertex = 0, WorldVertex = 0;
bool StartUpDone = false;

const char* const VertexHead = R"(#version 330 core
layout(location = 0) in vec4 in_pos;
layout(location = 1) in vec4 in_diffuse;
layout(location = 2) in vec4 in_specular;
layout(location = 3) in vec2 in_uv;
uniform vec4 u_viewport;      // x, y, width, height in pixels from the top-left
uniform mat4 u_wvp;           // world x view x projection (row-vector convention)
uniform mat4 u_wv;            // world x view
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
out float v_depth;
)";

const char* const ScreenBody = R"(
void main() {
  // Pixel centres lie on integer coordinates; GL's lie half a pixel further.
  float w = in_pos.w > 0.0 ? 1.0 / in_pos.w : 1.0;
  vec2 ndc = vec2((in_pos.x + 0.5 - u_viewport.x) * 2.0 / u_viewport.z - 1.0,
                  1.0 - (in_pos.y + 0.5 - u_viewport.y) * 2.0 / u_viewport.w);
  gl_Position = vec4(ndc * w, (2.0 * in_pos.z - 1.0) * w, w);
  v_depth = w;
  v_diffuse = in_diffuse;
  v_specular = in_specular;
  v_uv = in_uv;
}
)";

const char* const WorldBody = R"(
void main() {
  vec4 p = vec4(in_pos.xyz, 1.0);
  vec4 c = u_wvp * p;
  gl_Position = vec4(c.x, c.y, 2.0 * c.z - c.w, c.w);  // depth 0 ... w to -w ... w
  v_depth = (u_wv * p).z;
  v_diffuse = in_diffuse;
  v_specular = in_specular;
  v_uv = in_uv;
}
)";

bool same_key(const FixedKey& a, const FixedKey& b) {
  if (a.screen != b.screen || a.specular != b.specular || a.fog != b.fog || a.alpha_func != b.alpha_func ||
      a.stages != b.stages)
    return false;
  for (int32_t i = 0; i < a.stages; i++) {
    const StageKey &x = a.stage[i], &y = b.stage[i];
    if (x.colour_op != y.colour_op || x.colour_arg1 != y.colour_arg1 || x.colour_arg2 != y.colour_arg2 ||
        x.alpha_op != y.alpha_op || x.alpha_arg1 != y.alpha_arg1 || x.alpha_arg2 != y.alpha_arg2 ||
        x.texture != y.texture)
      return false;
  }
  return true;
}

uint8_t op_of(uint32_t op) { return op == 0 ? DIS : op == 1 ? SEL1 : op == 2 ? SEL2 : MOD; }
uint8_t arg_of(uint32_t arg) { return arg == 0 ? TEX : arg == 1 ? DIF : CUR; }

// Only what changes the result enters the key: arguments an operation does
// not read and textures no argument reads are left out, and "always" passes
// like no alpha test at all.
void normalise(FixedKey& k) {
  for (int32_t i = 0; i < k.stages; i++) {
    StageKey& s = k.stage[i];
    if (s.colour_op == SEL1) s.colour_arg2 = 0;
    if (s.colour_op == SEL2) s.colour_arg1 = 0;
    if (s.alpha_op == DIS) s.alpha_arg1 = s.alpha_arg2 = 0;
    if (s.alpha_op == SEL1) s.alpha_arg2 = 0;
    if (s.alpha_op == SEL2) s.alpha_arg1 = 0;
    bool reads_texture = (s.colour_op != SEL2 && s.colour_arg1 == TEX) || (s.colour_op != SEL1 && s.colour_arg2 == TEX) ||
                         (s.alpha_op != DIS && s.alpha_op != SEL2 && s.alpha_arg1 == TEX) ||
                         (s.alpha_op != DIS && s.alpha_op != SEL1 && s.alpha_arg2 == TEX);
    if (!reads_texture) s.texture = false;
  }
  for (int32_t i = k.stages; i < PlatStageCount; i++) k.stage[i] = StageKey{};
  if (k.alpha_func >= PLAT_CMP_ALWAYS) k.alpha_func = -1;
}

FixedKey key_of_state() {
  FixedKey k = {};
  const uint32_t* rs = Gfx.rs;
  k.screen = Gfx.vertex_format == PLAT_VERTEX_SCREEN;
  k.specular = rs[PLAT_RS_SPECULAR] != 0;
  k.fog = rs[PLAT_RS_FOG] != 0;
  k.alpha_func = rs[PLAT_RS_ALPHA_TEST] ? int8_t(rs[PLAT_RS_ALPHA_FUNC] < 8 ? rs[PLAT_RS_ALPHA_FUNC] : 7) : -1;
  for (int32_t i = 0; i < PlatStageCount; i++) {
    const uint32_t* s = Gfx.tss[i];
    if (s[PLAT_TSS_COLOUR_OP] == PLAT_OP_DISABLE) break;
    StageKey& st = k.stage[i];
    st.colour_op = op_of(s[PLAT_TSS_COLOUR_OP]);
    st.colour_arg1 = arg_of(s[PLAT_TSS_COLOUR_ARG1]);
    st.colour_arg2 = arg_of(s[PLAT_TSS_COLOUR_ARG2]);
    st.alpha_op = op_of(s[PLAT_TSS_ALPHA_OP]);
    st.alpha_arg1 = arg_of(s[PLAT_TSS_ALPHA_ARG1]);
    st.alpha_arg2 = arg_of(s[PLAT_TSS_ALPHA_ARG2]);
    PlatTexture* t = Gfx.textures[i];
    // Cube textures only serve the shader programs.
    st.texture = t && !t->cube && t->native;
    k.stages = int8_t(i + 1);
  }
  normalise(k);
  return k;
}

const char* arg_name(uint8_t a) { return a == TEX ? "tex" : a == DIF ? "v_diffuse" : "current"; }

std::string combine(uint8_t op, uint8_t a1, uint8_t a2, const char* part) {
  if (op == SEL1) return std::string(arg_name(a1)) + part;
  if (op == SEL2) return std::string(arg_name(a2)) + part;
  return std::string("(") + arg_name(a1) + " * " + arg_name(a2) + ")" + part;
}

// The pixel shader of one state set, in the order of the fixed-function
// pipeline: stages, clamp, specular, fog, alpha test.
std::string pixel_source(const FixedKey& k) {
  std::string s =
      "#version 330 core\n"
      "in vec4 v_diffuse;\nin vec4 v_specular;\nin vec2 v_uv;\nin float v_depth;\n"
      "uniform vec3 u_fog_colour;\nuniform float u_fog_density;\nuniform int u_alpha_ref;\n"
      "out vec4 frag;\n";
  for (int32_t i = 0; i < k.stages; i++)
    if (k.stage[i].texture) s += "uniform sampler2D u_tex" + std::to_string(i) + ";\n";
  s += "void main() {\n  vec4 current = v_diffuse;\n  vec4 tex;\n";
  for (int32_t i = 0; i < k.stages; i++) {
    const StageKey& st = k.stage[i];
    s += st.texture ? "  tex = texture(u_tex" + std::to_string(i) + ", v_uv);\n" : "  tex = current;\n";
    std::string alpha = st.alpha_op == DIS ? "current.a" : combine(st.alpha_op, st.alpha_arg1, st.alpha_arg2, ".a");
    s += "  current = vec4(" + combine(st.colour_op, st.colour_arg1, st.colour_arg2, ".rgb") + ", " + alpha + ");\n";
  }
  s += "  current = clamp(current, 0.0, 1.0);\n";
  if (k.specular) s += "  current.rgb = min(current.rgb + v_specular.rgb, vec3(1.0));\n";
  if (k.fog)
    s += "  current.rgb = mix(u_fog_colour, current.rgb, clamp(exp(-u_fog_density * abs(v_depth)), 0.0, 1.0));\n";
  if (k.alpha_func >= 0) {
    static const char* const passes[7] = {"false", "a < u_alpha_ref", "a == u_alpha_ref", "a <= u_alpha_ref",
                                          "a > u_alpha_ref", "a != u_alpha_ref", "a >= u_alpha_ref"};
    s += "  int a = int(current.a * 255.0 + 0.5);\n";
    s += std::string("  if (!(") + passes[k.alpha_func] + ")) discard;\n";
  }
  s += "  frag = current;\n}\n";
  return s;
}

// The key as a line of the known-state table (for the debug output).
std::string key_text(const FixedKey& k) {
  static const char* const ops[4] = {"DIS", "SEL1", "SEL2", "MOD"};
  static const char* const args[3] = {"TEX", "DIF", "CUR"};
  char line[512];
  int n = snprintf(line, sizeof line, "{%s, %s, %s, %d, %d, {", k.screen ? "true" : "false",
                   k.specular ? "true" : "false", k.fog ? "true" : "false", k.alpha_func, k.stages);
  for (int32_t i = 0; i < k.stages && n > 0 && n < int(sizeof line); i++) {
    const StageKey& s = k.stage[i];
    n += snprintf(line + n, sizeof line - size_t(n), "%s{%s, %s, %s, %s, %s, %s, %s}", i ? ", " : "",
                  ops[s.colour_op], args[s.colour_arg1], args[s.colour_arg2], ops[s.alpha_op], args[s.alpha_arg1],
                  args[s.alpha_arg2], s.texture ? "true" : "false");
  }
  if (n > 0 && n < int(sizeof line)) snprintf(line + n, sizeof line - size_t(n), "}},");
  return line;
}

int32_t compile(const FixedKey& k) {
  char message[2048] = "";
  std::string source = pixel_source(k);
  const char* parts[1] = {source.c_str()};
  GLuint fs = gl_compile_shader(GL_FRAGMENT_SHADER, parts, 1, "fixed-function pixel", message, sizeof message);
  if (!fs) {
    fprintf(stderr, "GL shader: %s\n", message);
    return -1;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, k.screen ? ScreenVertex : WorldVertex);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return -1;
  }
  FixedProgram fp = {};
  fp.key = k;
  fp.program = p;
  fp.viewport = glGetUniformLocation(p, "u_viewport");
  fp.wvp = glGetUniformLocation(p, "u_wvp");
  fp.wv = glGetUniformLocation(p, "u_wv");
  fp.fog_colour = glGetUniformLocation(p, "u_fog_colour");
  fp.fog_density = glGetUniformLocation(p, "u_fog_density");
  fp.alpha_ref = glGetUniformLocation(p, "u_alpha_ref");
  static const char* const samplers[PlatStageCount] = {"u_tex0", "u_tex1", "u_tex2", "u_tex3"};
  gl_bind_sampler_units(p, samplers);
  Programs.push_back(fp);
  gl_count_program_link();
  if (StartUpDone) fprintf(stderr, "GL: fixed-function state compiled during the drive: %s\n", key_text(k).c_str());
  return int32_t(Programs.size()) - 1;
}

int32_t find_or_compile(const FixedKey& k) {
  if (LastUsed >= 0 && same_key(Programs[size_t(LastUsed)].key, k)) return LastUsed;
  for (size_t i = 0; i < Programs.size(); i++)
    if (same_key(Programs[i].key, k)) return int32_t(i);
  return compile(k);
}

}  // namespace

bool gl_fixed_create() {
  char message[2048] = "";
  const char* screen[2] = {VertexHead, ScreenBody};
  const char* world[2] = {VertexHead, WorldBody};
  ScreenVertex = gl_compile_shader(GL_VERTEX_SHADER, screen, 2, "fixed-function screen vertex", message, sizeof message);
  WorldVertex = ScreenVertex ? gl_compile_shader(GL_VERTEX_SHADER, world, 2, "fixed-function world vertex", message,
                                                 sizeof message)
                             : 0;
  if (!ScreenVertex || !WorldVertex) {
    fprintf(stderr, "GL shader: %s\n", message);
    gl_fixed_release();
    return false;
  }
  StartUpDone = false;
  // Each known set also as drawn when its texture failed to load.
  for (FixedKey k : KnownStates) {
    FixedKey bare = k;
    for (StageKey& s : bare.stage) s.texture = false;
    normalise(k);
    normalise(bare);
    if (find_or_compile(k) < 0 || find_or_compile(bare) < 0) {
      gl_fixed_release();
      return false;
    }
  }
  return true;
}

void gl_fixed_start_up_done() { StartUpDone = true; }

void gl_fixed_release() {
  for (FixedProgram& p : Programs) glDeleteProgram(p.program);
  Programs.clear();
  if (ScreenVertex) glDeleteShader(ScreenVertex);
  if (WorldVertex) glDeleteShader(WorldVertex);
  ScreenVertex = WorldVertex = 0;
  LastUsed = -1;
  StartUpDone = false;
}

bool gl_use_fixed_program(const float wvp[16], const float wv[16]) {
  int32_t i = find_or_compile(key_of_state());
  if (i < 0) return false;
  LastUsed = i;
  FixedProgram& p = Programs[size_t(i)];
  const uint32_t* rs = Gfx.rs;
  const GfxViewport& v = Gfx.viewport;
  glUseProgram(p.program);
  bool all = !p.sent;
  p.sent = true;
  if (p.key.screen) {
    const float viewport[4] = {float(v.x), float(v.y), float(v.width), float(v.height)};
    if (gl_uniform_changed(all, p.viewport_sent, viewport, 4)) glUniform4fv(p.viewport, 1, viewport);
  } else {
    // A row-major matrix read as column-major is its transpose: GLSL's m * p
    // then equals the row-vector product p x M.
    if (gl_uniform_changed(all, p.wvp_sent, wvp, 16)) glUniformMatrix4fv(p.wvp, 1, GL_FALSE, wvp);
    if (gl_uniform_changed(all, p.wv_sent, wv, 16)) glUniformMatrix4fv(p.wv, 1, GL_FALSE, wv);
  }
  if (p.key.fog) {
    gl_uniform_colour(p.fog_colour, rs[PLAT_RS_FOG_COLOUR], all, &p.fog_colour_sent);
    if (gl_uniform_changed(all, &p.fog_density_sent, &Gfx.rsf[PLAT_RSF_FOG_DENSITY], 1))
      glUniform1f(p.fog_density, Gfx.rsf[PLAT_RSF_FOG_DENSITY]);
  }
  GLint ref = GLint(rs[PLAT_RS_ALPHA_REF] & 255);
  if (p.key.alpha_func >= 0 && (all || ref != p.alpha_ref_sent)) glUniform1i(p.alpha_ref, p.alpha_ref_sent = ref);
  return true;
}
