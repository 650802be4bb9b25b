// Private to the graphics device: the resource records kept in memory by both
// backends, the recorded drawing state, and the operations a backend supplies.
#pragma once
#include "platform/plat_gfx.h"

#include <cstddef>
#include <cstdint>

// One vertex or index buffer: its bytes live in memory; the OpenGL backend
// mirrors them in a buffer object and sends what was written before a draw
// reads it.
struct GfxBuffer {
  uint8_t* data;
  uint32_t size;
  PlatBufferUsage usage;
  bool is_index;
  bool locked;
  uint32_t lock_offset, lock_size;
  PlatLockMode lock_mode, last_lock;
  uint32_t native;             // backend object name, 0 when none
  uint32_t dirty_lo, dirty_hi; // bytes written but not yet sent (empty when lo >= hi)
};

struct PlatVertexBuffer {
  GfxBuffer b;
};
struct PlatIndexBuffer {
  GfxBuffer b;
};

struct GfxLevel {
  int32_t width, height;  // texels
  int32_t pitch, rows;    // bytes per row (of blocks), rows (of blocks)
  uint32_t size;          // pitch x rows
  uint8_t* bits;          // into the texture's storage
  bool locked;
  PlatLockMode lock_mode;
};

struct PlatTexture {
  PlatFormat format;
  bool cube;
  int32_t faces;         // 1 or 6
  int32_t level_count;
  int32_t refs;
  GfxLevel* levels;      // faces x level_count, face-major
  uint8_t* storage;
  uint32_t native;       // backend object name, 0 when none
};

struct PlatImageSurface {
  int32_t width, height;
  uint32_t* pixels;  // 0xAARRGGBB, rows from the top
};

// Sizes and byte layout of the formats.
bool gfx_format_is_compressed(PlatFormat format);
int32_t gfx_format_texel_bytes(PlatFormat format);  // 0 for compressed formats
int32_t gfx_format_block_bytes(PlatFormat format);  // 0 for uncompressed formats
void gfx_level_layout(PlatFormat format, int32_t width, int32_t height, int32_t* pitch, int32_t* rows);
GfxLevel* gfx_texture_level(PlatTexture* t, int32_t face, int32_t level);
// Decodes a DXT1 or DXT5 level of width x height texels (size bytes of
// blocks) into RGBA8 bytes, rows from the top; false for another format or
// too few bytes.
bool gfx_decode_dxt(PlatFormat format, const uint8_t* blocks, uint32_t size, int32_t width, int32_t height,
                    uint8_t* rgba);

// The recorded drawing state; backends read it when they draw.
struct GfxViewport {
  int32_t x, y, width, height;
  float min_z, max_z;
};
struct GfxState {
  uint32_t rs[PLAT_RS_COUNT];
  float rsf[PLAT_RSF_COUNT];
  uint32_t tss[PlatStageCount][PLAT_TSS_COUNT];
  float tssf[PlatStageCount][PLAT_TSSF_COUNT];
  PlatTexture* textures[PlatStageCount];
  PlatVertexBuffer* stream;
  uint32_t stride;
  PlatIndexBuffer* indices;
  uint32_t base_vertex;
  PlatVertexFormat vertex_format;
  float transforms[3][16];
  GfxViewport viewport;
  int32_t back_width, back_height;
  int32_t samples;  // samples per pixel of the back buffer, 0 without multisampling
  bool in_scene;
  PlatVertexShader vs;
  PlatPixelShader ps;
  float vs_const[PlatVertexConstantCount][4];
  float ps_const[PlatPixelConstantCount][4];
};
extern GfxState Gfx;

// One draw call as the backend receives it. Vertices come from the bound
// stream (vertices == null) or from memory; indices from the bound index
// buffer (indices == null and indexed) or from memory.
struct GfxDraw {
  PlatPrimitive type;
  uint32_t primitive_count;
  uint32_t vertex_count;   // vertices the primitives need (non-indexed) or the used range (indexed)
  uint32_t first_vertex;   // non-indexed: first vertex; indexed: min_index
  bool indexed;
  uint32_t first_index;
  uint32_t index_count;
  const void* vertices;    // memory draws
  uint32_t stride;
  const uint16_t* indices; // memory draws
};

struct GfxBackendOps {
  bool (*open_system)();
  void (*close_system)();
  bool (*depth_format_fits)(PlatDepthFormat format);
  bool (*create_device)(const PlatPresentParams& params);
  void (*release_device)();
  bool (*buffer_created)(GfxBuffer* b);
  void (*buffer_destroyed)(GfxBuffer* b);
  bool (*texture_created)(PlatTexture* t);
  void (*texture_destroyed)(PlatTexture* t);
  void (*texture_level_unlocked)(PlatTexture* t, int32_t face, int32_t level);
  void (*clear)(bool colour, bool depth, uint32_t rgb, float z);
  PlatGfxResult (*present)();
  // The front buffer as 0xAARRGGBB, rows from the top, width x height.
  bool (*read_front_buffer)(uint32_t* pixels, int32_t width, int32_t height);
  void (*draw)(const GfxDraw& draw);
  // Compiles the shaders and links the programs; false with the reason.
  bool (*create_shaders)(char* message, int32_t size);
  void (*release_shaders)();
};

extern const GfxBackendOps MemoryGfxBackend;  // platform/headless
extern const GfxBackendOps GlGfxBackend;      // platform/sdl

// The backend of the open system (null before plat_gfx_open_system).
const GfxBackendOps* gfx_backend();
// Counts a level sent to the device (both backends).
void gfx_count_texture_upload();
// Counts a shader program linked; late: after start-up, during a drive.
void gfx_count_program_link(bool late);
// Unbinds a resource that is about to be freed from the drawing state.
void gfx_forget_texture(PlatTexture* t);
void gfx_forget_buffer(GfxBuffer* b);
// Primitives to vertices for a primitive type.
uint32_t gfx_vertices_for(PlatPrimitive type, uint32_t primitive_count);
