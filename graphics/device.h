// The graphics device's lifetime state: set-up and release, the camera and its
// matrices, the two dynamic vertex buffers the per-frame drawing fills, the
// standard textures, the environment cube textures, the end of each frame and
// screenshots.
#pragma once
#include <cstdint>

#include "platform/plat_gfx.h"

// The one camera. Positions in world units (0.1 m); the orientation's columns
// are the lateral (right), up and forward axes.
struct CameraState {
  float CameraPos[3];
  float CameraOrient[9];
  float near;         // distance of the near plane
  float view_w;       // width of the view window at the near plane (derived)
  float base_view_w;  // configured width of the view window at the near plane
  float view_h;       // height of the view window at the near plane (derived, 3/4 of view_w)
  float px_per_w;     // screen pixels per unit of view_w
  float px_per_h;     // screen pixels per unit of view_h
  float screen_w;     // back-buffer width in pixels
  float screen_h;     // back-buffer height in pixels
};
extern CameraState Camera;
// Moves the camera to pos looking along orient's forward column (the view
// matrix follows at the next compute_camera_matrices).
void set_camera(const float pos[3], const float orient[9]);
extern float ViewMatrix[16];        // from the camera (row-vector convention)
extern float ProjectionMatrix[16];  // from the camera; far plane 32768 world units
extern float SunDir[3];            // unit vector towards the sun; a scenario replaces it

// Back-buffer size (Resolution Xres, Yres of Config.ini).
extern int32_t Xres, Yres;

// The screen area the HUD lays its text out in: the back buffer less 4 pixels.
struct ScreenArea {
  int32_t left, top, right, bottom;
};
extern ScreenArea HudArea;

// A dynamic vertex buffer filled batch by batch during a frame. After a
// begin_*_batch the caller writes vertices at write, counts them in count
// (never more than batch_room), unlocks (end_batch) and draws count vertices
// from first.
struct DynamicBatch {
  PlatVertexBuffer* buffer;
  uint32_t stride;    // bytes per vertex
  int32_t capacity;   // vertices the buffer holds
  uint8_t* write;     // where the caller writes the next vertex
  int32_t first;      // first vertex of the current batch
  int32_t count;      // vertices in the current batch
};
// A pre-transformed screen vertex (PLAT_VERTEX_SCREEN): pixels, z 0 ... 1,
// rhw the reciprocal of the view depth.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 32);
// Screen vertices, 32 bytes, 524288 bytes.
extern DynamicBatch ScreenBatch;
// World vertices, 24 bytes (PLAT_VERTEX_WORLD), 889344 bytes.
extern DynamicBatch WorldBatch;

// Starts a new batch after the previous one: the buffer is locked whole,
// without overwrite when the batch does not start at vertex 0 and with
// default flags when it does. A batch that would start at or past the end of
// the buffer starts at vertex 0 instead. False when the lock failed.
bool begin_screen_batch();
bool begin_world_batch();
// Vertices that still fit after the current batch's count.
int32_t batch_room(const DynamicBatch& batch);
// Unlocks the batch's buffer.
void end_batch(DynamicBatch& batch);

// Standard textures from "stdstuff" (null when loading failed).
extern PlatTexture* SunTexture;       // sun1.tga: sun sprite
extern PlatTexture* FontTexture;      // Font1.tga: small font
extern PlatTexture* FontBigTexture;   // Font1_big.tga (compressed): large digits
extern PlatTexture* SkidTexture;      // skid1.tga: skid marks
extern PlatTexture* ParticleTexture;  // particle1.tga: particles
extern PlatTexture* ArrowTexture;     // Pfeile.tga (compressed): loaded, not drawn
extern PlatTexture* TachoTexture;     // Tacho1.tga: speedometer dial and needle

// The four environment cube textures: 64 x 64 texels per face, 6 levels,
// a8r8g8b8; their content is built per scenario. Null when creation failed.
const int32_t EnvCubeCount = 4;
extern PlatTexture* EnvCubes[EnvCubeCount];

// Creates the device and everything that lives as long as it, with a back
// buffer of xres x yres pixels. False when the graphics system, a fitting depth
// format or the device is missing.
bool init_graphics(int32_t xres, int32_t yres);
// Samples per pixel the next init_graphics asks for (0 ... 32, default 2); the
// device takes the largest count its driver offers that is not above it.
void set_requested_samples(int32_t samples);
// Releases everything init_graphics created; safe when it failed.
void release_graphics();
// Projection (4:3, from base_view_w) and view matrix from Camera; stores the
// derived camera values.
void compute_camera_matrices();
// Ends the frame: batches back to vertex 0, stream, indices and textures
// unbound, scene ended, back buffer presented.
void end_frame();
// Copies the front buffer and writes "ScreenShots\ScrShot%04d.BMP", numbered
// from 1 per program start, skipping numbers whose file exists already (no
// screenshot overwrites another); the folder is made when it is missing. A
// failed write uses up its number all the same.
void save_screenshot();

// A fixed-function state preset: render and texture-stage states set in the
// order listed, so a draw's states read at a glance where it is set up.
struct StateSetting {
  int32_t stage;   // texture stage, or -1 for a render state
  uint32_t state;  // PlatStageState or PlatRenderState
  uint32_t value;
};
constexpr StateSetting render_state(PlatRenderState state, uint32_t value) { return StateSetting{-1, state, value}; }
constexpr StateSetting stage_state(int32_t stage, PlatStageState state, uint32_t value) {
  return StateSetting{stage, state, value};
}
void set_states(const StateSetting* settings, int32_t count);
// Opens a fixed-function pass: no vertex or pixel shader, batch's buffer as
// the stream (none when batch is null: the pass draws from memory), the
// vertex format, texture on stage 0 and no texture on the other stages.
void begin_fixed_function_pass(const DynamicBatch* batch, PlatVertexFormat format, PlatTexture* texture);
template <int32_t N>
void set_states(const StateSetting (&settings)[N]) {
  set_states(settings, N);
}
