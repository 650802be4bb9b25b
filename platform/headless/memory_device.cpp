// The memory graphics device of the headless backend: resources stay in the
// memory the common device code keeps; clears fill a colour buffer, present
// makes it the front buffer, and draws are only counted.
#include "platform/gfx_internal.h"

#include <cstdlib>

static uint32_t DepthFormats = 7;  // one bit per PlatDepthFormat
static uint32_t BufferLimit = 0;   // bytes; 0 = none
static uint32_t* BackBuffer = nullptr;
static uint32_t* FrontBuffer = nullptr;
static int32_t Width = 0, Height = 0;

void plat_gfx_headless_set_depth_formats(uint32_t mask) { DepthFormats = mask; }
void plat_gfx_headless_set_buffer_limit(uint32_t bytes) { BufferLimit = bytes; }

static bool memory_open_system() { return true; }
static void memory_close_system() {}

static bool memory_depth_format_fits(PlatDepthFormat format) {
  return uint32_t(format) < 32 && (DepthFormats >> uint32_t(format)) & 1;
}

static void memory_release_device() {
  free(BackBuffer);
  free(FrontBuffer);
  BackBuffer = FrontBuffer = nullptr;
  Width = Height = 0;
}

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
  for (size_t i = 0; i < n; i++) BackBuffer[i] = FrontBuffer[i] = 0xFF000000u;
  return true;
}

static bool memory_buffer_created(GfxBuffer* b) { return BufferLimit == 0 || b->size <= BufferLimit; }
static void memory_buffer_destroyed(GfxBuffer*) {}
static bool memory_texture_created(PlatTexture*) { return true; }
static void memory_texture_destroyed(PlatTexture*) {}
static void memory_texture_level_unlocked(PlatTexture*, int32_t, int32_t) {}

static void memory_clear(bool colour, bool, uint32_t rgb, float) {
  if (!colour || !BackBuffer) return;
  size_t n = size_t(Width) * size_t(Height);
  for (size_t i = 0; i < n; i++) BackBuffer[i] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

static PlatGfxResult memory_present() {
  uint32_t* t = FrontBuffer;
  FrontBuffer = BackBuffer;
  BackBuffer = t;
  return PLAT_GFX_OK;
}

static bool memory_read_front_buffer(uint32_t* pixels, int32_t width, int32_t height) {
  if (!FrontBuffer || width != Width || height != Height) return false;
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; i++) pixels[i] = FrontBuffer[i];
  return true;
}

// What was written is always in memory: a draw only clears the buffers' record
// of bytes not yet sent.
static void memory_draw(const GfxDraw&) {
  if (Gfx.stream) Gfx.stream->b.dirty_lo = Gfx.stream->b.dirty_hi = 0;
  if (Gfx.indices) Gfx.indices->b.dirty_lo = Gfx.indices->b.dirty_hi = 0;
}

const GfxBackendOps MemoryGfxBackend = {
    memory_open_system,     memory_close_system,      memory_depth_format_fits,      memory_create_device,
    memory_release_device,  memory_buffer_created,    memory_buffer_destroyed,       memory_texture_created,
    memory_texture_destroyed, memory_texture_level_unlocked, memory_clear,           memory_present,
    memory_read_front_buffer, memory_draw,
};
