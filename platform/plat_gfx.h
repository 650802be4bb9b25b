// Graphics device of the platform layer: vertex and index buffers, textures and
// cube textures with level locks, conversion and block compression of texture
// levels, the fixed-function state and draws, clear, present, front-buffer
// read-back and BMP writing. One device per process, on the backend chosen at
// start: OpenGL on the SDL window, or the memory device of the headless backend
// (buffers and textures in memory, draws counted instead of rasterised).
#pragma once
#include <cstdint>

// Results of device calls; plat_gfx_error_name gives the symbolic name that
// failure messages print.
enum PlatGfxResult : int32_t {
  PLAT_GFX_OK = 0,
  PLAT_GFX_INVALID_CALL,   // bad arguments or state
  PLAT_GFX_OUT_OF_MEMORY,  // an allocation failed
  PLAT_GFX_NOT_AVAILABLE,  // the device or a format is not there
  PLAT_GFX_FAILED,         // anything else (e.g. a file that cannot be written)
};
const char* plat_gfx_error_name(PlatGfxResult result);

// ---------------------------------------------------------------------------
// Device life cycle, in the order of use: open the system (the graphics context
// on the program window), ask which depth formats fit, create the device,
// ..., release the device, close the system.

enum PlatDepthFormat {
  PLAT_DEPTH_32,     // 32-bit depth
  PLAT_DEPTH_24X8,   // 24-bit depth, 8 bits unused
  PLAT_DEPTH_16,     // 16-bit depth
};

struct PlatPresentParams {
  int32_t width, height;      // back buffer in pixels
  PlatDepthFormat depth;      // automatic depth buffer
  int32_t samples;            // multisampling asked for (the program: [Display] Multisample, default 2)
  bool windowed;              // false: full screen at width x height (see plat_window_windowed)
};

bool plat_gfx_open_system();            // false: no graphics on this machine/window
bool plat_gfx_depth_format_fits(PlatDepthFormat format);
bool plat_gfx_create_device(const PlatPresentParams& params);
void plat_gfx_release_device();         // also releases nothing the caller owns
void plat_gfx_close_system();
bool plat_gfx_device_ready();
// Samples per pixel the device took: the largest count the driver offers that
// is not above the one asked for; 0 when it offers none (no multisampling).
int32_t plat_gfx_samples();

// Memory device only (tests): which depth formats fit, one bit per
// PlatDepthFormat (default all three).
void plat_gfx_headless_set_depth_formats(uint32_t mask);
// Memory device only: the largest vertex or index buffer in bytes it accepts
// (larger ones are refused, as a device short of memory does); 0 = no limit
// of its own, the default.
void plat_gfx_headless_set_buffer_limit(uint32_t bytes);
// Memory device only (tests): shader creation fails with this message (null:
// it succeeds, the default).
void plat_gfx_headless_fail_shaders(const char* message);

// ---------------------------------------------------------------------------
// Vertex and index buffers. A lock hands out memory of the buffer (offset and
// size in bytes; size 0 locks up to the end); the contents reach the device on
// unlock. Index buffers hold 16-bit indices.

struct PlatVertexBuffer;
struct PlatIndexBuffer;

enum PlatBufferUsage {
  PLAT_BUFFER_STATIC,   // written once, drawn many times
  PLAT_BUFFER_DYNAMIC,  // rewritten every frame, locked with discard or no-overwrite
};

enum PlatLockMode {
  PLAT_LOCK_NORMAL,        // default flags
  PLAT_LOCK_DISCARD,       // old contents may be dropped
  PLAT_LOCK_NO_OVERWRITE,  // the caller writes only where no pending draw reads
  PLAT_LOCK_READ_ONLY,     // nothing is written; nothing is sent on unlock
};

PlatVertexBuffer* plat_create_vertex_buffer(uint32_t bytes, PlatBufferUsage usage);
void* plat_lock_vertex_buffer(PlatVertexBuffer* vb, uint32_t offset, uint32_t size, PlatLockMode mode);
void plat_unlock_vertex_buffer(PlatVertexBuffer* vb);
void plat_release_vertex_buffer(PlatVertexBuffer* vb);  // null does nothing
uint32_t plat_vertex_buffer_size(const PlatVertexBuffer* vb);

PlatIndexBuffer* plat_create_index_buffer(uint32_t bytes, PlatBufferUsage usage);
void* plat_lock_index_buffer(PlatIndexBuffer* ib, uint32_t offset, uint32_t size, PlatLockMode mode);
void plat_unlock_index_buffer(PlatIndexBuffer* ib);
void plat_release_index_buffer(PlatIndexBuffer* ib);  // null does nothing
uint32_t plat_index_buffer_size(const PlatIndexBuffer* ib);

// The last lock mode a buffer was locked with (tests of the batch rules).
PlatLockMode plat_vertex_buffer_last_lock(const PlatVertexBuffer* vb);

// ---------------------------------------------------------------------------
// Textures and cube textures. Reference-counted: created with one reference;
// every holder that shares one takes its own reference and releases it.
// A locked level holds exactly pitch x rows bytes: uncompressed, pitch = width x
// bytes per texel and rows = height; DXT1 / DXT5, one 8- / 16-byte block per
// 4 x 4 texels, pitch = blocks across x block bytes and rows = (height + 3) / 4.

enum PlatFormat {
  PLAT_FORMAT_X1R5G5B5,  // 16 bits: unused bit, red, green, blue from the top bit down
  PLAT_FORMAT_X8R8G8B8,  // bytes blue, green, red, unused
  PLAT_FORMAT_A8R8G8B8,  // bytes blue, green, red, alpha
  PLAT_FORMAT_DXT1,      // 4 x 4 blocks of 8 bytes, 1-bit alpha
  PLAT_FORMAT_DXT5,      // 4 x 4 blocks of 16 bytes, interpolated alpha
};

struct PlatTexture;

// Largest side the device accepts.
const int32_t PlatMaxTextureSize = 4096;

// levels 1 ... the full chain; sides 1 ... PlatMaxTextureSize. Null on failure.
PlatTexture* plat_create_texture(int32_t width, int32_t height, int32_t levels, PlatFormat format);
// Six square faces in the order +X, -X, +Y, -Y, +Z, -Z.
PlatTexture* plat_create_cube_texture(int32_t edge, int32_t levels, PlatFormat format);
void plat_texture_add_ref(PlatTexture* t);
void plat_texture_release(PlatTexture* t);  // frees at the last reference; null does nothing
int32_t plat_texture_ref_count(const PlatTexture* t);

bool plat_texture_is_cube(const PlatTexture* t);
PlatFormat plat_texture_format(const PlatTexture* t);
int32_t plat_texture_level_count(const PlatTexture* t);
// Size of a level in texels; false for a level that does not exist.
bool plat_texture_level_size(const PlatTexture* t, int32_t level, int32_t* width, int32_t* height);

struct PlatLockedLevel {
  uint8_t* bits;
  int32_t pitch;  // bytes per row (per row of blocks for DXT formats)
  int32_t rows;   // rows (rows of blocks for DXT formats)
  uint32_t size;  // pitch x rows
};
// face: 0 for plain textures, 0 ... 5 for cube textures. One lock at a time
// per level. A read-only lock sends nothing on unlock.
bool plat_lock_texture(PlatTexture* t, int32_t face, int32_t level, PlatLockMode mode, PlatLockedLevel* out);
void plat_unlock_texture(PlatTexture* t, int32_t face, int32_t level);

// Fills a level from an image in memory, converting to the level's format and
// block-compressing for DXT formats. Source formats: the three uncompressed
// ones; the source rectangle is (0, 0, width, height) and must be the level's
// size (no filtering). Texels equal to colour_key after conversion to
// a8r8g8b8 become transparent black (0 = no colour key); the x formats count as
// opaque (alpha 0xFF).
PlatGfxResult plat_load_texture_level(PlatTexture* t, int32_t face, int32_t level, const void* source,
                                      PlatFormat source_format, int32_t source_pitch, int32_t width,
                                      int32_t height, uint32_t colour_key);

// ---------------------------------------------------------------------------
// Drawing state. Values follow the fixed-function model: a stage combiner per
// texture stage, alpha test, blending, depth, culling, exponential fog.

enum PlatRenderState {
  PLAT_RS_DEPTH_TEST,    // bool
  PLAT_RS_DEPTH_WRITE,   // bool
  PLAT_RS_DEPTH_FUNC,    // PlatCompare
  PLAT_RS_CULL,          // PlatCull
  PLAT_RS_ALPHA_BLEND,   // bool
  PLAT_RS_SRC_BLEND,     // PlatBlend
  PLAT_RS_DEST_BLEND,    // PlatBlend
  PLAT_RS_ALPHA_TEST,    // bool
  PLAT_RS_ALPHA_REF,     // 0 ... 255
  PLAT_RS_ALPHA_FUNC,    // PlatCompare
  PLAT_RS_FOG,           // bool: exponential fog by eye distance
  PLAT_RS_FOG_COLOUR,    // 0x00RRGGBB
  PLAT_RS_RANGE_FOG,     // bool (kept; the distance is always the eye depth)
  PLAT_RS_SPECULAR,      // bool: add the vertex specular colour
  PLAT_RS_LIGHTING,      // bool (kept; no fixed-function lights are used)
  PLAT_RS_DITHER,        // bool (kept)
  PLAT_RS_COLOUR_VERTEX, // bool (kept)
  PLAT_RS_COUNT
};
// Float states.
enum PlatRenderStateF {
  PLAT_RSF_FOG_DENSITY,  // per world unit, default 1
  PLAT_RSF_COUNT
};

enum PlatCompare { PLAT_CMP_NEVER, PLAT_CMP_LESS, PLAT_CMP_EQUAL, PLAT_CMP_LESS_EQUAL, PLAT_CMP_GREATER,
                   PLAT_CMP_NOT_EQUAL, PLAT_CMP_GREATER_EQUAL, PLAT_CMP_ALWAYS };
// Counter-clockwise culls the triangles that appear counter-clockwise on the
// screen (y downwards), the default.
enum PlatCull { PLAT_CULL_NONE, PLAT_CULL_CW, PLAT_CULL_CCW };
enum PlatBlend { PLAT_BLEND_ZERO, PLAT_BLEND_ONE, PLAT_BLEND_SRC_COLOUR, PLAT_BLEND_INV_SRC_COLOUR,
                 PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA, PLAT_BLEND_DEST_COLOUR,
                 PLAT_BLEND_INV_DEST_COLOUR };

enum PlatStageState {
  PLAT_TSS_COLOUR_OP,     // PlatStageOp
  PLAT_TSS_COLOUR_ARG1,   // PlatStageArg
  PLAT_TSS_COLOUR_ARG2,
  PLAT_TSS_ALPHA_OP,
  PLAT_TSS_ALPHA_ARG1,
  PLAT_TSS_ALPHA_ARG2,
  PLAT_TSS_ADDRESS_U,     // PlatAddress
  PLAT_TSS_ADDRESS_V,
  PLAT_TSS_ADDRESS_W,
  PLAT_TSS_MAG_FILTER,    // PlatFilter
  PLAT_TSS_MIN_FILTER,
  PLAT_TSS_MIP_FILTER,
  PLAT_TSS_MAX_ANISOTROPY,
  PLAT_TSS_COUNT
};
enum PlatStageStateF {
  PLAT_TSSF_MIP_LOD_BIAS,
  PLAT_TSSF_COUNT
};
enum PlatStageOp { PLAT_OP_DISABLE, PLAT_OP_SELECT_ARG1, PLAT_OP_SELECT_ARG2, PLAT_OP_MODULATE };
enum PlatStageArg { PLAT_ARG_TEXTURE, PLAT_ARG_DIFFUSE, PLAT_ARG_CURRENT };
enum PlatAddress { PLAT_ADDRESS_WRAP, PLAT_ADDRESS_MIRROR, PLAT_ADDRESS_CLAMP, PLAT_ADDRESS_BORDER };
enum PlatFilter { PLAT_FILTER_NONE, PLAT_FILTER_POINT, PLAT_FILTER_LINEAR, PLAT_FILTER_ANISOTROPIC };

const int32_t PlatStageCount = 4;

// Fixed-function vertex layouts.
enum PlatVertexFormat {
  PLAT_VERTEX_NONE,
  // 32 bytes: f32 x, y (pixels from the top-left corner), z (depth 0 ... 1),
  // rhw; u32 diffuse, u32 specular (0xAARRGGBB); f32 u, v.
  PLAT_VERTEX_SCREEN,
  // 24 bytes: f32 x, y, z (world); u32 diffuse; f32 u, v. Transformed by
  // world x view x projection.
  PLAT_VERTEX_WORLD,
};

enum PlatTransform { PLAT_TRANSFORM_WORLD, PLAT_TRANSFORM_VIEW, PLAT_TRANSFORM_PROJECTION };

enum PlatPrimitive { PLAT_TRIANGLE_LIST, PLAT_TRIANGLE_STRIP, PLAT_TRIANGLE_FAN };

void plat_gfx_set_render_state(PlatRenderState state, uint32_t value);
void plat_gfx_set_render_state_f(PlatRenderStateF state, float value);
uint32_t plat_gfx_render_state(PlatRenderState state);
void plat_gfx_set_stage_state(int32_t stage, PlatStageState state, uint32_t value);
void plat_gfx_set_stage_state_f(int32_t stage, PlatStageStateF state, float value);
uint32_t plat_gfx_stage_state(int32_t stage, PlatStageState state);
void plat_gfx_set_texture(int32_t stage, PlatTexture* t);  // null unbinds; not a reference
void plat_gfx_set_stream_source(PlatVertexBuffer* vb, uint32_t stride);  // null unbinds
void plat_gfx_set_indices(PlatIndexBuffer* ib, uint32_t base_vertex);    // null unbinds
void plat_gfx_set_vertex_format(PlatVertexFormat format);
// Row-major 4 x 4, row-vector convention (p x M).
void plat_gfx_set_transform(PlatTransform which, const float m[16]);
// Viewport in back-buffer pixels and depth range.
void plat_gfx_set_viewport(int32_t x, int32_t y, int32_t width, int32_t height, float min_z, float max_z);

// ---------------------------------------------------------------------------
// Shader programs. Each vertex shader reads one vertex declaration (stream 0)
// and writes a clip position, a fog distance (the length of the clip-space
// x, y, z), two colours D0, D1 and four texture coordinates T0 ... T3; each
// pixel shader combines the textures of stages 0 ... 3 (cube or plain, as
// the shader expects) and D0. Constant registers: vertex c0 ... c31 and pixel
// c0 ... c7, four floats each, kept by the device between draws. A draw with a
// vertex shader set ignores the fixed-function vertex format; it needs a
// pixel shader too (a draw with only one of them draws nothing). Fog, alpha
// test, blending, depth and culling apply to shader draws as to the others;
// the fog distance is the shader's.

enum PlatVertexShader {
  PLAT_VS_NONE,
  PLAT_VS_GROUND3,         // world vertex: three planar layers, c25 translation
  PLAT_VS_GROUND_UV,       // world vertex: two uv layers, one planar
  PLAT_VS_REFLECT,         // world vertex: normal, reflection, uv, uv
  PLAT_VS_REFLECT2,        // world vertex: normal, reflection, uv, reflection
  PLAT_VS_REFLECT_PLANAR,  // world vertex: normal, reflection, uv, planar
  PLAT_VS_MESH,            // mesh vertex: world normal, texture matrix, reflection
  PLAT_VS_BILLBOARD,       // billboard vertex: corner turned towards the viewer
  PLAT_VS_COUNT
};
enum PlatPixelShader {
  PLAT_PS_NONE,
  PLAT_PS_GROUND3,
  PLAT_PS_GROUND3B,
  PLAT_PS_ENV_GLOSS,
  PLAT_PS_GLINT,
  PLAT_PS_GLINT_ENV2,
  PLAT_PS_GLINT_MIX,
  PLAT_PS_GLINT_MIX_ALPHA,
  PLAT_PS_BILLBOARD,
  PLAT_PS_MESH0,  // the six mesh material variants, PLAT_PS_MESH0 + variant
  PLAT_PS_MESH1,
  PLAT_PS_MESH2,
  PLAT_PS_MESH3,
  PLAT_PS_MESH4,
  PLAT_PS_MESH5,
  PLAT_PS_COUNT
};
const int32_t PlatVertexConstantCount = 32;
const int32_t PlatPixelConstantCount = 8;

// Vertex declarations (bytes per vertex): world 32 (f32 x 3 position, colour =
// packed normal, f32 x 2 uv, colour of layer weights and shade, colour), mesh
// 32 (f32 x 3 position, f32 x 3 normal, f32 x 2 uv), billboard 48 (f32 x 3
// corner, f32 x 3 object position, f32 x 3 normal, f32 x 2 uv, colour).
// Colours are 0xAARRGGBB read as r, g, b, a in 0 ... 1.
uint32_t plat_vertex_shader_stride(PlatVertexShader vs);

// Creates every shader and links the combinations the renderer uses. False
// when one fails; message then holds the shader's name and the compiler's or
// linker's output.
bool plat_gfx_create_shaders(char* message, int32_t size);
void plat_gfx_release_shaders();  // also done by plat_gfx_release_device
void plat_gfx_set_vertex_shader(PlatVertexShader vs);
void plat_gfx_set_pixel_shader(PlatPixelShader ps);
PlatVertexShader plat_gfx_vertex_shader();
PlatPixelShader plat_gfx_pixel_shader();
// count registers of four floats from register first; registers beyond the
// last are ignored.
void plat_gfx_set_vs_constants(int32_t first, const float* values, int32_t count);
void plat_gfx_set_ps_constants(int32_t first, const float* values, int32_t count);
const float* plat_gfx_vs_constant(int32_t reg);  // four floats; null out of range
const float* plat_gfx_ps_constant(int32_t reg);

// ---------------------------------------------------------------------------
// Frames and draws.

void plat_gfx_begin_scene();
void plat_gfx_end_scene();
// Clears the back buffer's colour (0x00RRGGBB) and/or depth.
void plat_gfx_clear(bool colour, bool depth, uint32_t rgb, float z);
// Shows the back buffer; it becomes the front buffer.
PlatGfxResult plat_gfx_present();

// From the bound vertex buffer: primitives counted as triangles.
void plat_gfx_draw(PlatPrimitive type, uint32_t first_vertex, uint32_t primitive_count);
// Indexed, from the bound index and vertex buffers: vertices min_index ...
// min_index + vertex_count - 1 are used, indices from first_index.
void plat_gfx_draw_indexed(PlatPrimitive type, uint32_t min_index, uint32_t vertex_count, uint32_t first_index,
                           uint32_t primitive_count);
// From memory (the stream source and indices are unbound afterwards).
void plat_gfx_draw_from_memory(PlatPrimitive type, uint32_t primitive_count, const void* vertices,
                               uint32_t stride);
void plat_gfx_draw_indexed_from_memory(PlatPrimitive type, uint32_t min_index, uint32_t vertex_count,
                                       uint32_t primitive_count, const uint16_t* indices, const void* vertices,
                                       uint32_t stride);

// What the device has done since it was created (both backends count).
struct PlatGfxStats {
  uint64_t draw_calls;
  uint64_t primitives;
  uint64_t clears;
  uint64_t presents;
  uint64_t texture_uploads;  // levels sent to the device on unlock
  uint64_t programs_linked;  // shader programs compiled and linked
  uint64_t late_programs_linked;  // of those, after start-up: each one a stall in a drive
};
PlatGfxStats plat_gfx_stats();

// Memory device only (tests): every draw that reached the device since the
// last clear of the record, with the state it drew with (at most 1 << 20).
struct PlatDrawRecord {
  PlatVertexShader vs;
  PlatPixelShader ps;
  PlatVertexFormat vertex_format;
  PlatTexture* textures[PlatStageCount];
  const void* stream;   // the bound vertex buffer, null for memory draws
  uint32_t first_vertex, vertex_count, first_index, primitive_count;
  bool indexed;
  float vs_c25[4];      // vertex register c25 (the ground's repeat offset)
  float vs_c16[4];      // first row of the transposed view-projection
  float vs_c4[4], vs_c5[4], vs_c6[4], vs_c7[4];  // the mesh's world matrix (transposed)
  uint32_t alpha_blend, alpha_test, depth_write, fog;
  uint32_t depth_test, src_blend, dest_blend, alpha_ref, alpha_func, specular, lighting;
  uint32_t stage0[PLAT_TSS_COUNT];      // texture-stage states of stages 0 and 1
  uint32_t stage1[PLAT_TSS_COUNT];
  PlatPrimitive type;
  uint32_t stride;                      // bytes per vertex of the draw
  float ps_c1[4];                       // pixel register c1 (a mesh material's Ambient)
};
void plat_gfx_headless_record_draws(bool on);   // starts (clearing) or stops the record
int32_t plat_gfx_headless_draw_count();
const PlatDrawRecord* plat_gfx_headless_draws();
// The vertices a recorded non-indexed draw read (vertex_count x stride bytes,
// copied when it drew), or null for indexed draws and beyond the record's
// room for vertex bytes (64 MiB).
const uint8_t* plat_gfx_headless_draw_vertices(int32_t draw, uint32_t* bytes);

// ---------------------------------------------------------------------------
// Image surfaces in system memory (32-bit ARGB): the screenshot surface.

struct PlatImageSurface;
PlatImageSurface* plat_create_image_surface(int32_t width, int32_t height);
void plat_release_image_surface(PlatImageSurface* s);  // null does nothing
// Pixels 0xAARRGGBB, rows from the top, width x height.
const uint32_t* plat_image_surface_pixels(const PlatImageSurface* s, int32_t* width, int32_t* height);
// Copies the front buffer (the last presented frame) into the surface, which
// must have the back buffer's size.
PlatGfxResult plat_copy_front_buffer(PlatImageSurface* s);
// Writes the whole surface as a 24-bit BMP file (path in the data form).
PlatGfxResult plat_save_surface_bmp(const PlatImageSurface* s, const char* path);
