// Device set-up and release, the camera defaults and projection, the dynamic
// vertex buffers, the standard and environment cube textures, the end of the
// frame and screenshots.
#include "graphics/device.h"

#include "common/services.h"
#include "common/vecmath.h"
#include "graphics/scenario_world.h"
#include "graphics/texture.h"
#include "platform/plat_files.h"
#include "platform/plat_window.h"

#include <climits>
#include <cmath>
#include <cstdio>

// Filled by set_default_camera, moved by set_camera; compute_camera_matrices writes its derived
// view size and pixel scales back into it.
CameraState Camera;
float ViewMatrix[16];
float ProjectionMatrix[16];
// A unit vector set by set_default_camera.
float SunDir[3];
// Defaults until init_graphics stores the chosen resolution.
int32_t Xres = 800, Yres = 600;
ScreenArea HudArea;
DynamicBatch ScreenBatch;
DynamicBatch WorldBatch;
PlatTexture* SunTexture;
PlatTexture* FontTexture;
PlatTexture* FontBigTexture;
PlatTexture* SkidTexture;
PlatTexture* ParticleTexture;
PlatTexture* ArrowTexture;
PlatTexture* TachoTexture;
PlatTexture* EnvCubes[EnvCubeCount];

// Created in init_graphics. While it is null, save_screenshot does nothing.
static PlatImageSurface* ScreenshotSurface = nullptr;
// The next number to try. It persists across screenshots, so the name search continues from the
// last file saved.
static int32_t ScreenshotNumber = 1;

// Capacities in vertices are bytes / stride: 524288 / 32 = 16384 screen vertices and 889344 / 24 =
// 37056 world vertices.
static const uint32_t ScreenBufferBytes = 524288;
static const uint32_t ScreenVertexBytes = 32;
static const uint32_t WorldBufferBytes = 889344;
static const uint32_t WorldVertexBytes = 24;
// Read by init_graphics, so set_requested_samples must run before it to take effect.
static int32_t RequestedSamples = 2;
static const int32_t EnvCubeEdge = 64;
static const int32_t EnvCubeLevels = 6;

// The standard textures in loading order.
struct StdTexture {
  const char* file;
  bool compressed;
  // The global that receives the loaded texture; release_graphics releases it through the same
  // pointer.
  PlatTexture** texture;
};
static const StdTexture StdTextures[] = {
    {"sun1.tga", false, &SunTexture},          {"Font1.tga", false, &FontTexture},
    {"Font1_big.tga", true, &FontBigTexture},  {"skid1.tga", false, &SkidTexture},
    {"particle1.tga", false, &ParticleTexture}, {"Pfeile.tga", true, &ArrowTexture},
    {"Tacho1.tga", false, &TachoTexture},
};

// Needs Camera.near, base_view_w and the screen size already set. For base_view_w 2 at 800 x 600:
// view_h 1.5, px_per_w 400 and px_per_h 400.
void compute_camera_matrices() {
  Projection p = projection_matrix(Camera.near, Camera.base_view_w, Camera.screen_w, Camera.screen_h);
  for (int32_t i = 0; i < 16; i++) ProjectionMatrix[i] = p.matrix[i];
  Camera.view_w = p.view_w;
  Camera.view_h = p.view_h;
  Camera.px_per_w = p.px_per_w;
  Camera.px_per_h = p.px_per_h;
  view_matrix(Camera.CameraPos, Camera.CameraOrient, ViewMatrix);
}

// Only stores the camera; the view matrix is not updated until compute_camera_matrices runs.
void set_camera(const float pos[3], const float orient[9]) {
  for (int k = 0; k < 3; k++) Camera.CameraPos[k] = pos[k];
  for (int k = 0; k < 9; k++) Camera.CameraOrient[k] = orient[k];
}

// Camera at (0, 8000, -15000) looking towards the origin; a 2-unit wide view
// window at distance 1 (90 degrees across).
static void set_default_camera() {
  Camera.CameraPos[0] = 0;
  Camera.CameraPos[1] = 8000;
  Camera.CameraPos[2] = -15000;
  const float towards_origin[3] = {0, -8000, 15000};
  orientation_from_direction(towards_origin, Camera.CameraOrient);
  Camera.near = 1.0f;
  Camera.view_w = 2.0f;
  Camera.base_view_w = 2.0f;
  Camera.view_h = 1.5f;
  Camera.screen_w = float(Xres);
  Camera.screen_h = float(Yres);
  // 1 + 0.5625 + 0.0625 = 1.625, so dividing each component by this root makes SunDir unit length.
  const float root = std::sqrt(1.625f);
  SunDir[0] = -1.0f / root;
  SunDir[1] = 0.75f / root;
  SunDir[2] = -0.25f / root;
  compute_camera_matrices();
}

static void init_batch(DynamicBatch& b, uint32_t bytes, uint32_t stride) {
  b.buffer = plat_create_vertex_buffer(bytes, PLAT_BUFFER_DYNAMIC);
  b.stride = stride;
  // A buffer that could not be created gets capacity 0, which leaves batch_room at 0.
  b.capacity = b.buffer ? int32_t(bytes / stride) : 0;
  b.write = nullptr;
  b.first = 0;
  b.count = 0;
}

// The buffer is used as a ring within a frame: each batch starts after the previous batch's
// vertices. The first batch at 0 locks in the normal mode; any later start locks with
// no-overwrite, so the vertices already written for earlier draws are kept.
static bool begin_batch(DynamicBatch& b) {
  b.first += b.count;
  b.count = 0;
  // Wraps only once the previous batch ended at or past capacity. For example, first 16000 with
  // count 384 gives 16384, which is at capacity, so the next batch starts at 0.
  if (b.first >= b.capacity) b.first = 0;
  PlatLockMode mode = b.first == 0 ? PLAT_LOCK_NORMAL : PLAT_LOCK_NO_OVERWRITE;
  uint8_t* base = static_cast<uint8_t*>(plat_lock_vertex_buffer(b.buffer, 0, 0, mode));
  // Points at vertex first of the locked buffer; null when the lock fails.
  b.write = base ? base + size_t(b.first) * b.stride : nullptr;
  return base != nullptr;
}

bool begin_screen_batch() { return begin_batch(ScreenBatch); }
bool begin_world_batch() { return begin_batch(WorldBatch); }

int32_t batch_room(const DynamicBatch& batch) {
  // For example, capacity 16384, first 16000 and count 100 leave 284 vertices.
  int32_t room = batch.capacity - batch.first - batch.count;
  return room > 0 ? room : 0;
}

void end_batch(DynamicBatch& batch) { plat_unlock_vertex_buffer(batch.buffer); }

// Right or bottom margin of the HUD: 4 pixels inside the screen edge.
static int32_t margin_edge(int32_t side) {
  // For example, 800 gives 796. Computed in 64 bits because INT32_MIN - 4 would overflow in 32
  // bits; that case is clamped to INT32_MIN.
  int64_t edge = int64_t(side) - 4;
  return edge < INT32_MIN ? INT32_MIN : int32_t(edge);
}

// Clamped to 0 ... 32: for example, 64 becomes 32 and -1 becomes 0.
void set_requested_samples(int32_t samples) { RequestedSamples = samples < 0 ? 0 : samples > 32 ? 32 : samples; }

bool init_graphics(int32_t xres, int32_t yres) {
  debug_print("Preparing Direct3D\n");
  if (!plat_gfx_open_system()) return false;

  Xres = xres;
  Yres = yres;
  debug_printf("Xres: %i Yres: %i 60Hz 4:3\n", Xres, Yres);
  // Margins in 64 bits: any 32-bit resolution from the settings gives a
  // defined value (the device refuses the absurd ones below).
  HudArea = {4, 4, margin_edge(Xres), margin_edge(Yres)};

  const PlatDepthFormat depth_formats[] = {PLAT_DEPTH_32, PLAT_DEPTH_24X8, PLAT_DEPTH_16};
  int32_t chosen = -1;
  // Formats are tried in the listed order and the first that fits is taken.
  for (int32_t i = 0; i < 3 && chosen < 0; i++)
    if (plat_gfx_depth_format_fits(depth_formats[i])) chosen = i;
  if (chosen < 0) {
    plat_gfx_close_system();
    return false;
  }
  PlatPresentParams params = {Xres, Yres, depth_formats[chosen], RequestedSamples, plat_window_windowed()};
  if (!plat_gfx_create_device(params)) {
    debug_printf("Resolution %i x %i refused by the device !\n", Xres, Yres);
    plat_gfx_close_system();
    return false;
  }
  int32_t samples = plat_gfx_samples();
  // The device may take a different sample count than was asked for; both are logged.
  if (samples > 0) debug_printf("Multisampling: %i samples asked, %i taken\n", RequestedSamples, samples);
  else debug_printf("Multisampling: %i samples asked, none taken\n", RequestedSamples);

  init_batch(ScreenBatch, ScreenBufferBytes, ScreenVertexBytes);
  init_batch(WorldBatch, WorldBufferBytes, WorldVertexBytes);
  ScreenshotSurface = plat_create_image_surface(Xres, Yres);
  plat_gfx_set_viewport(0, 0, Xres, Yres, 0.0f, 1.0f);

  set_default_camera();
  forget_ground_vertex_buffers();

  report_memory_usage();
  debug_print("Loading Std-Textures...\n");
  for (const StdTexture& s : StdTextures) *s.texture = load_texture_or_warn(s.file, "stdstuff", s.compressed, nullptr);

  // A shader that does not compile would leave the picture black: the
  // start-up stops here with the compiler's words instead.
  report_memory_usage();
  debug_print("Creating Shaders...\n");
  char message[2048];
  if (!plat_gfx_create_shaders(message, int32_t(sizeof message))) {
    debug_print("CreateVertexShader() failed !\n");
    debug_print(message);
    debug_print("\n");
    // Releases everything made above. The cube textures are not created yet at this point.
    release_graphics();
    return false;
  }

  report_memory_usage();
  debug_print("Creating Cubetextures...\n");
  for (PlatTexture*& cube : EnvCubes) cube = plat_create_cube_texture(EnvCubeEdge, EnvCubeLevels, PLAT_FORMAT_A8R8G8B8);

  report_memory_usage();
  debug_print("Direct3D ready !\n");
  return true;
}

void release_graphics() {
  // Every program a drive draws with is compiled at start-up; one compiled
  // later stalled a frame.
  uint64_t late = plat_gfx_stats().late_programs_linked;
  if (late > 0) debug_printf("Shader programs compiled during the drive: %llu\n", static_cast<unsigned long long>(late));
  // Released in the reverse of the loading order.
  for (int32_t i = int32_t(sizeof StdTextures / sizeof StdTextures[0]) - 1; i >= 0; i--)
    release_texture(StdTextures[i].texture);
  for (PlatTexture*& cube : EnvCubes) release_texture(&cube);
  plat_gfx_set_vertex_shader(PLAT_VS_NONE);
  plat_gfx_set_pixel_shader(PLAT_PS_NONE);
  plat_gfx_release_shaders();
  plat_gfx_set_vertex_format(PLAT_VERTEX_NONE);
  plat_release_vertex_buffer(WorldBatch.buffer);
  plat_release_vertex_buffer(ScreenBatch.buffer);
  // Reset so that both batches have a null buffer and zero capacity after release.
  WorldBatch = DynamicBatch{};
  ScreenBatch = DynamicBatch{};
  plat_release_image_surface(ScreenshotSurface);
  ScreenshotSurface = nullptr;
  plat_gfx_release_device();
  plat_gfx_close_system();
}

void end_frame() {
  // Both rings restart at 0, so the first begin_batch of the next frame locks in the normal mode.
  ScreenBatch.first = ScreenBatch.count = 0;
  WorldBatch.first = WorldBatch.count = 0;
  // Stream, indices, shaders and textures are unbound so that nothing bound during this frame
  // stays bound into the next.
  plat_gfx_set_stream_source(nullptr, 0);
  plat_gfx_set_indices(nullptr, 0);
  plat_gfx_set_vertex_format(PLAT_VERTEX_NONE);
  plat_gfx_set_vertex_shader(PLAT_VS_NONE);
  plat_gfx_set_pixel_shader(PLAT_PS_NONE);
  for (int32_t stage = 0; stage < PlatStageCount; stage++) plat_gfx_set_texture(stage, nullptr);
  plat_gfx_end_scene();
  plat_gfx_present();
}

void save_screenshot() {
  if (!ScreenshotSurface) return;
  PlatGfxResult r = plat_copy_front_buffer(ScreenshotSurface);
  if (r != PLAT_GFX_OK) debug_printf("GetFrontBuffer(): %s\n", plat_gfx_error_name(r));
  // The folder is made when it is missing, and a file left by an earlier
  // program start is never overwritten: the number skips past every name in use.
  if (!plat_folder_exists("ScreenShots")) plat_make_folder("ScreenShots");
  char name[64];
  for (;;) {
    // For example, number 1 gives ScrShot0001.BMP; numbers above 9999 take more digits.
    snprintf(name, sizeof name, "ScreenShots\\ScrShot%04d.BMP", ScreenshotNumber);
    // At INT32_MAX the search stops and that name is used whatever already exists there.
    if (ScreenshotNumber == INT32_MAX || (!plat_file_exists(name) && !plat_folder_exists(name))) break;
    ScreenshotNumber++;
  }
  // The next call starts its search after the number just used.
  if (ScreenshotNumber < INT32_MAX) ScreenshotNumber++;
  r = plat_save_surface_bmp(ScreenshotSurface, name);
  if (r != PLAT_GFX_OK) debug_printf("D3DXSaveSurfaceToFile(): %s\n", plat_gfx_error_name(r));
}

void begin_fixed_function_pass(const DynamicBatch* batch, PlatVertexFormat format, PlatTexture* texture) {
  // With a null batch the stream source is left as it was; draw_shadow passes null because it
  // draws from memory.
  if (batch) plat_gfx_set_stream_source(batch->buffer, batch->stride);
  plat_gfx_set_vertex_shader(PLAT_VS_NONE);
  plat_gfx_set_pixel_shader(PLAT_PS_NONE);
  plat_gfx_set_vertex_format(format);
  plat_gfx_set_texture(0, texture);
  for (int32_t s = 1; s < PlatStageCount; s++) plat_gfx_set_texture(s, nullptr);
}

void set_states(const StateSetting* settings, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    const StateSetting& s = settings[i];
    // A negative stage marks a render state; any other value names the texture stage for a stage
    // state.
    if (s.stage < 0)
      plat_gfx_set_render_state(PlatRenderState(s.state), s.value);
    else
      plat_gfx_set_stage_state(s.stage, PlatStageState(s.state), s.value);
  }
}
