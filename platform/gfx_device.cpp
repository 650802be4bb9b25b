// The graphics device's life cycle, its recorded drawing state and the draw
// calls, dispatched to the backend chosen at start.
#include "platform/gfx_internal.h"
#include "platform/backend_ops.h"

#include <cstring>

// Drawing state recorded by the setters below and read by submit's checks, the backend and
// gfx_image.cpp.
GfxState Gfx;

// Non-null only between a successful plat_gfx_open_system and plat_gfx_close_system. Every device
// call checks it or DeviceReady first.
static const GfxBackendOps* Backend = nullptr;
static bool DeviceReady = false;
// Zeroed at each device creation. plat_gfx_stats returns it by value.
static PlatGfxStats Stats;

const GfxBackendOps* gfx_backend() { return Backend; }
void gfx_count_texture_upload() { Stats.texture_uploads++; }
void gfx_count_program_link(bool late) {
  Stats.programs_linked++;
  if (late) Stats.late_programs_linked++;
}

// Maps each result to its legacy error name. Values outside the enum fall through to "E_FAIL".
const char* plat_gfx_error_name(PlatGfxResult result) {
  switch (result) {
    case PLAT_GFX_OK: return "D3D_OK";
    case PLAT_GFX_INVALID_CALL: return "D3DERR_INVALIDCALL";
    case PLAT_GFX_OUT_OF_MEMORY: return "E_OUTOFMEMORY";
    case PLAT_GFX_NOT_AVAILABLE: return "D3DERR_NOTAVAILABLE";
    case PLAT_GFX_FAILED: return "E_FAIL";
  }
  return "E_FAIL";
}

bool plat_gfx_open_system() {
  // A second open is a no-op. If the backend's open_system fails, Backend stays null and later
  // device creation is refused.
  if (Backend) return true;
  const GfxBackendOps* ops = backend_ops().gfx;
  if (!ops->open_system()) return false;
  Backend = ops;
  return true;
}

void plat_gfx_close_system() {
  if (!Backend) return;
  // The device is released first, so the backend never closes with a device still live.
  if (DeviceReady) plat_gfx_release_device();
  Backend->close_system();
  Backend = nullptr;
}

bool plat_gfx_depth_format_fits(PlatDepthFormat format) { return Backend && Backend->depth_format_fits(format); }

// The fixed-function defaults of a freshly created device.
static void reset_state(int32_t width, int32_t height) {
  // Zeroing first means every state not set below starts at 0.
  memset(&Gfx, 0, sizeof Gfx);
  Gfx.rs[PLAT_RS_DEPTH_TEST] = 1;
  Gfx.rs[PLAT_RS_DEPTH_WRITE] = 1;
  Gfx.rs[PLAT_RS_DEPTH_FUNC] = PLAT_CMP_LESS_EQUAL;
  Gfx.rs[PLAT_RS_CULL] = PLAT_CULL_CCW;
  Gfx.rs[PLAT_RS_SRC_BLEND] = PLAT_BLEND_ONE;
  Gfx.rs[PLAT_RS_DEST_BLEND] = PLAT_BLEND_ZERO;
  Gfx.rs[PLAT_RS_ALPHA_FUNC] = PLAT_CMP_ALWAYS;
  Gfx.rs[PLAT_RS_LIGHTING] = 1;
  Gfx.rs[PLAT_RS_COLOUR_VERTEX] = 1;
  Gfx.rsf[PLAT_RSF_FOG_DENSITY] = 1.0f;
  for (int32_t s = 0; s < PlatStageCount; s++) {
    uint32_t* t = Gfx.tss[s];
    t[PLAT_TSS_COLOUR_OP] = s == 0 ? PLAT_OP_MODULATE : PLAT_OP_DISABLE;
    t[PLAT_TSS_COLOUR_ARG1] = PLAT_ARG_TEXTURE;
    t[PLAT_TSS_COLOUR_ARG2] = PLAT_ARG_CURRENT;
    t[PLAT_TSS_ALPHA_OP] = s == 0 ? PLAT_OP_SELECT_ARG1 : PLAT_OP_DISABLE;
    t[PLAT_TSS_ALPHA_ARG1] = PLAT_ARG_TEXTURE;
    t[PLAT_TSS_ALPHA_ARG2] = PLAT_ARG_CURRENT;
    t[PLAT_TSS_ADDRESS_U] = t[PLAT_TSS_ADDRESS_V] = t[PLAT_TSS_ADDRESS_W] = PLAT_ADDRESS_WRAP;
    t[PLAT_TSS_MAG_FILTER] = t[PLAT_TSS_MIN_FILTER] = PLAT_FILTER_POINT;
    t[PLAT_TSS_MIP_FILTER] = PLAT_FILTER_NONE;
    t[PLAT_TSS_MAX_ANISOTROPY] = 1;
  }
  for (int32_t i = 0; i < 3; i++)
    for (int32_t k = 0; k < 4; k++) Gfx.transforms[i][k * 5] = 1.0f;
  Gfx.back_width = width;
  Gfx.back_height = height;
  Gfx.viewport = {0, 0, width, height, 0.0f, 1.0f};
}

bool plat_gfx_create_device(const PlatPresentParams& params) {
  if (!Backend || DeviceReady) return false;
  // Sizes must be 1 to 16384. State is reset before the backend call, so if that call fails,
  // DeviceReady stays false but Gfx already holds the defaults.
  if (params.width <= 0 || params.height <= 0 || params.width > 16384 || params.height > 16384) return false;
  reset_state(params.width, params.height);
  memset(&Stats, 0, sizeof Stats);
  if (!Backend->create_device(params)) return false;
  DeviceReady = true;
  return true;
}

void plat_gfx_release_device() {
  if (!DeviceReady) return;
  // Shaders are released before the device they belong to. Clearing Gfx afterwards also drops
  // every bound texture and buffer pointer.
  Backend->release_shaders();
  Backend->release_device();
  DeviceReady = false;
  memset(&Gfx, 0, sizeof Gfx);
}

bool plat_gfx_device_ready() { return DeviceReady; }

// Returns 0 when there is no device, so callers need no separate check.
int32_t plat_gfx_samples() { return DeviceReady ? Gfx.samples : 0; }

void plat_gfx_set_render_state(PlatRenderState state, uint32_t value) {
  // States out of range are ignored here, and the getter returns 0 for them.
  if (uint32_t(state) < PLAT_RS_COUNT) Gfx.rs[state] = value;
}
void plat_gfx_set_render_state_f(PlatRenderStateF state, float value) {
  if (uint32_t(state) < PLAT_RSF_COUNT) Gfx.rsf[state] = value;
}
uint32_t plat_gfx_render_state(PlatRenderState state) {
  return uint32_t(state) < PLAT_RS_COUNT ? Gfx.rs[state] : 0;
}
void plat_gfx_set_stage_state(int32_t stage, PlatStageState state, uint32_t value) {
  if (stage >= 0 && stage < PlatStageCount && uint32_t(state) < PLAT_TSS_COUNT) Gfx.tss[stage][state] = value;
}
void plat_gfx_set_stage_state_f(int32_t stage, PlatStageStateF state, float value) {
  if (stage >= 0 && stage < PlatStageCount && uint32_t(state) < PLAT_TSSF_COUNT) Gfx.tssf[stage][state] = value;
}
uint32_t plat_gfx_stage_state(int32_t stage, PlatStageState state) {
  if (stage >= 0 && stage < PlatStageCount && uint32_t(state) < PLAT_TSS_COUNT) return Gfx.tss[stage][state];
  return 0;
}
void plat_gfx_set_texture(int32_t stage, PlatTexture* t) {
  if (stage >= 0 && stage < PlatStageCount) Gfx.textures[stage] = t;
}
void plat_gfx_set_stream_source(PlatVertexBuffer* vb, uint32_t stride) {
  Gfx.stream = vb;
  Gfx.stride = stride;
}
void plat_gfx_set_indices(PlatIndexBuffer* ib, uint32_t base_vertex) {
  Gfx.indices = ib;
  Gfx.base_vertex = base_vertex;
}
void plat_gfx_set_vertex_format(PlatVertexFormat format) { Gfx.vertex_format = format; }
void plat_gfx_set_transform(PlatTransform which, const float m[16]) {
  // Only the first three transforms exist. Any other value is ignored.
  if (uint32_t(which) < 3) memcpy(Gfx.transforms[which], m, sizeof Gfx.transforms[which]);
}
void plat_gfx_set_viewport(int32_t x, int32_t y, int32_t width, int32_t height, float min_z, float max_z) {
  Gfx.viewport = {x, y, width, height, min_z, max_z};
}

void gfx_forget_texture(PlatTexture* t) {
  // Unbinds t from every stage that holds it, so the recorded state no longer points at it.
  for (PlatTexture*& bound : Gfx.textures)
    if (bound == t) bound = nullptr;
}
void gfx_forget_buffer(GfxBuffer* b) {
  // Buffers are matched by the address of the GfxBuffer embedded in the bound vertex or index
  // buffer.
  if (Gfx.stream && &Gfx.stream->b == b) Gfx.stream = nullptr;
  if (Gfx.indices && &Gfx.indices->b == b) Gfx.indices = nullptr;
}

void plat_gfx_begin_scene() { Gfx.in_scene = true; }
void plat_gfx_end_scene() { Gfx.in_scene = false; }

void plat_gfx_clear(bool colour, bool depth, uint32_t rgb, float z) {
  if (!DeviceReady) return;
  Stats.clears++;
  Backend->clear(colour, depth, rgb, z);
}

PlatGfxResult plat_gfx_present() {
  if (!DeviceReady) return PLAT_GFX_INVALID_CALL;
  Stats.presents++;
  return Backend->present();
}

// A triangle list of 10 needs 30 vertices. Any other type needs count + 2, which is 12.
uint32_t gfx_vertices_for(PlatPrimitive type, uint32_t primitive_count) {
  if (primitive_count == 0) return 0;
  return type == PLAT_TRIANGLE_LIST ? primitive_count * 3 : primitive_count + 2;
}

uint32_t plat_vertex_shader_stride(PlatVertexShader vs) {
  if (vs == PLAT_VS_NONE || uint32_t(vs) >= PLAT_VS_COUNT) return 0;
  // Returns the least vertex stride, in bytes, that submit accepts for this shader: 48 for
  // billboards and 32 for the rest.
  return vs == PLAT_VS_BILLBOARD ? 48 : 32;
}

bool plat_gfx_create_shaders(char* message, int32_t size) {
  // The message is emptied first, so a caller without a device still reads an empty string.
  if (size > 0) message[0] = 0;
  if (!DeviceReady) return false;
  return Backend->create_shaders(message, size);
}
void plat_gfx_release_shaders() {
  if (!DeviceReady) return;
  // The selection is reset before the backend releases the shaders, so no later draw names a
  // released shader.
  Gfx.vs = PLAT_VS_NONE;
  Gfx.ps = PLAT_PS_NONE;
  Backend->release_shaders();
}
void plat_gfx_set_vertex_shader(PlatVertexShader vs) {
  Gfx.vs = uint32_t(vs) < PLAT_VS_COUNT ? vs : PLAT_VS_NONE;
}
void plat_gfx_set_pixel_shader(PlatPixelShader ps) {
  Gfx.ps = uint32_t(ps) < PLAT_PS_COUNT ? ps : PLAT_PS_NONE;
}
PlatVertexShader plat_gfx_vertex_shader() { return Gfx.vs; }
PlatPixelShader plat_gfx_pixel_shader() { return Gfx.ps; }

static void set_constants(float (*regs)[4], int32_t reg_count, int32_t first, const float* values, int32_t count) {
  if (!values || first < 0) return;
  // Each register is 4 floats (16 bytes), and registers past reg_count are dropped. For example,
  // first = reg_count - 1 with count 3 copies one register. A count of 0 or less copies nothing.
  for (int32_t i = 0; i < count && first + i < reg_count; i++) memcpy(regs[first + i], values + 4 * i, 16);
}
void plat_gfx_set_vs_constants(int32_t first, const float* values, int32_t count) {
  set_constants(Gfx.vs_const, PlatVertexConstantCount, first, values, count);
}
void plat_gfx_set_ps_constants(int32_t first, const float* values, int32_t count) {
  set_constants(Gfx.ps_const, PlatPixelConstantCount, first, values, count);
}
const float* plat_gfx_vs_constant(int32_t reg) {
  return reg >= 0 && reg < PlatVertexConstantCount ? Gfx.vs_const[reg] : nullptr;
}
const float* plat_gfx_ps_constant(int32_t reg) {
  return reg >= 0 && reg < PlatPixelConstantCount ? Gfx.ps_const[reg] : nullptr;
}

// A draw reaches the backend only when everything it reads is in range, so a
// caller's wrong count never makes the device read outside a buffer. A shader
// draw needs both shaders and a stride that fits the declaration.
static void submit(const GfxDraw& d) {
  if (!DeviceReady || d.primitive_count == 0) return;
  if (Gfx.vs != PLAT_VS_NONE) {
    // A shader draw is skipped without a pixel shader or with a stride shorter than the vertex
    // shader's declaration. A fixed-function draw needs a vertex format.
    if (Gfx.ps == PLAT_PS_NONE || d.stride < plat_vertex_shader_stride(Gfx.vs)) return;
  } else if (Gfx.vertex_format == PLAT_VERTEX_NONE) {
    return;
  }
  if (!d.vertices) {
    if (!Gfx.stream || Gfx.stride == 0 || Gfx.stream->b.locked) return;
    // For example, first_vertex 10 and 30 vertices at stride 32 give an end of 1280 bytes, which
    // must fit in the stream. Indexed draws add base_vertex.
    uint64_t end = (uint64_t(d.first_vertex) + (d.indexed ? Gfx.base_vertex : 0) + d.vertex_count) * Gfx.stride;
    if (end > Gfx.stream->b.size) return;
  }
  if (d.indexed && !d.indices) {
    if (!Gfx.indices || Gfx.indices->b.locked) return;
    // Indices are 16-bit, so each takes 2 bytes of the index buffer.
    if ((uint64_t(d.first_index) + d.index_count) * 2 > Gfx.indices->b.size) return;
  }
  // Only draws that pass every check are counted.
  Stats.draw_calls++;
  Stats.primitives += d.primitive_count;
  Backend->draw(d);
}

void plat_gfx_draw(PlatPrimitive type, uint32_t first_vertex, uint32_t primitive_count) {
  GfxDraw d = {};
  d.type = type;
  d.primitive_count = primitive_count;
  d.vertex_count = gfx_vertices_for(type, primitive_count);
  d.first_vertex = first_vertex;
  d.stride = Gfx.stride;
  submit(d);
}

void plat_gfx_draw_indexed(PlatPrimitive type, uint32_t min_index, uint32_t vertex_count, uint32_t first_index,
                           uint32_t primitive_count) {
  GfxDraw d = {};
  d.type = type;
  d.primitive_count = primitive_count;
  d.vertex_count = vertex_count;
  // min_index and vertex_count bound the vertex range that submit checks against the stream.
  d.first_vertex = min_index;
  d.indexed = true;
  d.first_index = first_index;
  d.index_count = gfx_vertices_for(type, primitive_count);
  d.stride = Gfx.stride;
  submit(d);
}

void plat_gfx_draw_from_memory(PlatPrimitive type, uint32_t primitive_count, const void* vertices,
                               uint32_t stride) {
  // Drawing from memory unbinds the stream and the index buffer even when the arguments are then
  // rejected.
  Gfx.stream = nullptr;
  Gfx.indices = nullptr;
  if (!vertices || stride == 0) return;
  GfxDraw d = {};
  d.type = type;
  d.primitive_count = primitive_count;
  d.vertex_count = gfx_vertices_for(type, primitive_count);
  d.vertices = vertices;
  d.stride = stride;
  submit(d);
}

void plat_gfx_draw_indexed_from_memory(PlatPrimitive type, uint32_t min_index, uint32_t vertex_count,
                                       uint32_t primitive_count, const uint16_t* indices, const void* vertices,
                                       uint32_t stride) {
  Gfx.stream = nullptr;
  Gfx.indices = nullptr;
  if (!vertices || !indices || stride == 0) return;
  GfxDraw d = {};
  d.type = type;
  d.primitive_count = primitive_count;
  d.vertex_count = vertex_count;
  d.first_vertex = min_index;
  d.indexed = true;
  d.index_count = gfx_vertices_for(type, primitive_count);
  d.vertices = vertices;
  d.stride = stride;
  d.indices = indices;
  submit(d);
}

PlatGfxStats plat_gfx_stats() { return Stats; }
