// The memory graphics device of the headless backend: resources stay in the
// memory the common device code keeps; clears fill a colour buffer, present
// makes it the front buffer, and draws are only counted.
#include "platform/gfx_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// One bit per PlatDepthFormat value. 7 sets bits 0 to 2, so formats 0, 1 and 2 fit until a test
// sets another mask.
static uint32_t DepthFormats = 7;  // one bit per PlatDepthFormat
// When non-zero, buffers larger than this are refused at creation through memory_buffer_created.
static uint32_t BufferLimit = 0;   // bytes; 0 = none
static uint32_t* BackBuffer = nullptr;
static uint32_t* FrontBuffer = nullptr;
static int32_t Width = 0, Height = 0;

void plat_gfx_headless_set_depth_formats(uint32_t mask) { DepthFormats = mask; }
void plat_gfx_headless_set_buffer_limit(uint32_t bytes) { BufferLimit = bytes; }

static bool memory_open_system() { return true; }
static void memory_close_system() {}

// Shifting a 32-bit value by 32 or more is undefined, hence the range check; any format value from
// 32 up does not fit.
static bool memory_depth_format_fits(PlatDepthFormat format) {
  return uint32_t(format) < 32 && (DepthFormats >> uint32_t(format)) & 1;
}

static void memory_release_device() {
  free(BackBuffer);
  free(FrontBuffer);
  BackBuffer = FrontBuffer = nullptr;
  Width = Height = 0;
}

// Two width x height colour buffers of 0xAARRGGBB are made. If either allocation fails, both are
// freed and the sizes stay zero.
static bool memory_create_device(const PlatPresentParams& params) {
  size_t n = size_t(params.width) * size_t(params.height);
  BackBuffer = static_cast<uint32_t*>(calloc(n, 4));
  FrontBuffer = static_cast<uint32_t*>(calloc(n, 4));
  if (!BackBuffer || !FrontBuffer) {
    memory_release_device();
    return false;
  }
  Width = params.width;
  Height = params.height;
  // Nothing is rasterised here: any count is granted as asked.
  Gfx.samples = params.samples > 1 ? params.samples : 0;
  for (size_t i = 0; i < n; i++) BackBuffer[i] = FrontBuffer[i] = 0xFF000000u;
  return true;
}

static bool memory_buffer_created(GfxBuffer* b) { return BufferLimit == 0 || b->size <= BufferLimit; }
static void memory_buffer_destroyed(GfxBuffer*) {}
static bool memory_texture_created(PlatTexture*) { return true; }
static void memory_texture_destroyed(PlatTexture*) {}
static void memory_texture_level_unlocked(PlatTexture*, int32_t, int32_t) {}

// Depth is not kept, so only colour clears act. The top byte of rgb is replaced by opaque alpha:
// 0x12345678 fills the buffer with 0xFF345678.
static void memory_clear(bool colour, bool, uint32_t rgb, float) {
  if (!colour || !BackBuffer) return;
  size_t n = size_t(Width) * size_t(Height);
  for (size_t i = 0; i < n; i++) BackBuffer[i] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

// Swaps the buffers rather than copying, so the new back buffer holds the frame shown before until
// the next clear.
static PlatGfxResult memory_present() {
  uint32_t* t = FrontBuffer;
  FrontBuffer = BackBuffer;
  BackBuffer = t;
  return PLAT_GFX_OK;
}

static bool memory_read_front_buffer(uint32_t* pixels, int32_t width, int32_t height) {
  // Only a read of exactly the device's size succeeds; pixels must hold width x height values.
  if (!FrontBuffer || width != Width || height != Height) return false;
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; i++) pixels[i] = FrontBuffer[i];
  return true;
}

static bool Recording = false;
static std::vector<PlatDrawRecord> Draws;
// The record list stops at 2^20 draws; later draws are dropped until recording is switched on
// again.
static const size_t DrawRecordLimit = size_t(1) << 20;
// Vertex bytes of the recorded non-indexed draws: where each draw's bytes
// start in the pool and how many there are (0 when not kept).
struct RecordedVertices {
  size_t offset;
  uint32_t bytes;
};
static std::vector<uint8_t> VertexPool;
static std::vector<RecordedVertices> DrawVertices;
// Vertex bytes stop being kept once the pool would pass 64 MiB; later draws still get a record,
// with 0 bytes.
static const size_t VertexPoolLimit = size_t(64) << 20;

// Switching recording on or off discards all records, and switching off also frees their memory.
void plat_gfx_headless_record_draws(bool on) {
  Recording = on;
  Draws.clear();
  VertexPool.clear();
  DrawVertices.clear();
  if (!on) {
    Draws.shrink_to_fit();
    VertexPool.shrink_to_fit();
    DrawVertices.shrink_to_fit();
  }
}
int32_t plat_gfx_headless_draw_count() { return int32_t(Draws.size()); }
const PlatDrawRecord* plat_gfx_headless_draws() { return Draws.data(); }
// Returns null with 0 bytes for an index out of range or a draw with no kept vertices. The pointer
// lasts only until the next recorded draw, because growing the pool may move it.
const uint8_t* plat_gfx_headless_draw_vertices(int32_t draw, uint32_t* bytes) {
  *bytes = 0;
  if (draw < 0 || size_t(draw) >= DrawVertices.size() || DrawVertices[size_t(draw)].bytes == 0) return nullptr;
  *bytes = DrawVertices[size_t(draw)].bytes;
  return VertexPool.data() + DrawVertices[size_t(draw)].offset;
}

// Keeps a copy of what a non-indexed draw read (the range is checked before a
// draw reaches the backend).
static void record_vertices(const GfxDraw& d) {
  // The offset is taken before the copy, so it marks where this draw's bytes begin.
  RecordedVertices rv = {VertexPool.size(), 0};
  uint64_t n = uint64_t(d.vertex_count) * d.stride;
  const uint8_t* src = nullptr;
  // Indexed draws keep no vertex bytes. Non-indexed ones copy from memory or from the bound
  // stream, starting at first_vertex.
  if (!d.indexed) {
    if (d.vertices) src = static_cast<const uint8_t*>(d.vertices);
    else if (Gfx.stream) src = Gfx.stream->b.data + uint64_t(d.first_vertex) * d.stride;
  }
  if (src && n > 0 && VertexPool.size() + n <= VertexPoolLimit) {
    VertexPool.insert(VertexPool.end(), src, src + n);
    rv.bytes = uint32_t(n);
  }
  // Pushed even when empty, so entry i here belongs to draw record i.
  DrawVertices.push_back(rv);
}

static void record(const GfxDraw& d) {
  if (!Recording || Draws.size() >= DrawRecordLimit) return;
  PlatDrawRecord r = {};
  r.vs = Gfx.vs;
  r.ps = Gfx.ps;
  r.vertex_format = Gfx.vertex_format;
  for (int32_t i = 0; i < PlatStageCount; i++) r.textures[i] = Gfx.textures[i];
  // A draw from memory records no stream, even when one is bound.
  r.stream = d.vertices ? nullptr : Gfx.stream;
  r.first_vertex = d.first_vertex;
  r.vertex_count = d.vertex_count;
  r.first_index = d.first_index;
  r.primitive_count = d.primitive_count;
  r.indexed = d.indexed;
  // Only these vertex constant registers, stages 0 and 1, and pixel constant 1 are kept; each
  // register is four floats, 16 bytes.
  memcpy(r.vs_c25, Gfx.vs_const[25], 16);
  memcpy(r.vs_c16, Gfx.vs_const[16], 16);
  memcpy(r.vs_c4, Gfx.vs_const[4], 16);
  memcpy(r.vs_c5, Gfx.vs_const[5], 16);
  memcpy(r.vs_c6, Gfx.vs_const[6], 16);
  memcpy(r.vs_c7, Gfx.vs_const[7], 16);
  r.alpha_blend = Gfx.rs[PLAT_RS_ALPHA_BLEND];
  r.alpha_test = Gfx.rs[PLAT_RS_ALPHA_TEST];
  r.depth_write = Gfx.rs[PLAT_RS_DEPTH_WRITE];
  r.fog = Gfx.rs[PLAT_RS_FOG];
  r.depth_test = Gfx.rs[PLAT_RS_DEPTH_TEST];
  r.src_blend = Gfx.rs[PLAT_RS_SRC_BLEND];
  r.dest_blend = Gfx.rs[PLAT_RS_DEST_BLEND];
  r.alpha_ref = Gfx.rs[PLAT_RS_ALPHA_REF];
  r.alpha_func = Gfx.rs[PLAT_RS_ALPHA_FUNC];
  r.specular = Gfx.rs[PLAT_RS_SPECULAR];
  r.lighting = Gfx.rs[PLAT_RS_LIGHTING];
  memcpy(r.stage0, Gfx.tss[0], sizeof r.stage0);
  memcpy(r.stage1, Gfx.tss[1], sizeof r.stage1);
  r.type = d.type;
  r.stride = d.stride;
  memcpy(r.ps_c1, Gfx.ps_const[1], 16);
  Draws.push_back(r);
  // Called after the push, so the draw list and the vertex list always grow together.
  record_vertices(d);
}

// Shaders are not compiled here: every combination "links" unless a test
// asks for a failure.
static const char* ShaderFailure = nullptr;
void plat_gfx_headless_fail_shaders(const char* message) { ShaderFailure = message; }
static bool memory_create_shaders(char* message, int32_t size) {
  if (!ShaderFailure) return true;
  // The failure text is copied into message, cut to size; a size of 0 leaves message untouched.
  if (size > 0) snprintf(message, size_t(size), "%s", ShaderFailure);
  return false;
}
static void memory_release_shaders() {}

// What was written is always in memory: a draw only clears the buffers' record
// of bytes not yet sent.
static void memory_draw(const GfxDraw& d) {
  record(d);
  // Setting both ends to 0 leaves the dirty range empty (lo >= hi), since the bytes never need
  // sending.
  if (Gfx.stream) Gfx.stream->b.dirty_lo = Gfx.stream->b.dirty_hi = 0;
  if (Gfx.indices) Gfx.indices->b.dirty_lo = Gfx.indices->b.dirty_hi = 0;
}

const GfxBackendOps MemoryGfxBackend = {
    .open_system = memory_open_system,
    .close_system = memory_close_system,
    .depth_format_fits = memory_depth_format_fits,
    .create_device = memory_create_device,
    .release_device = memory_release_device,
    .buffer_created = memory_buffer_created,
    .buffer_destroyed = memory_buffer_destroyed,
    .texture_created = memory_texture_created,
    .texture_destroyed = memory_texture_destroyed,
    .texture_level_unlocked = memory_texture_level_unlocked,
    .clear = memory_clear,
    .present = memory_present,
    .read_front_buffer = memory_read_front_buffer,
    .draw = memory_draw,
    .create_shaders = memory_create_shaders,
    .release_shaders = memory_release_shaders,
};
