// The OpenGL 3.3 core device on the SDL window: context, the multisampled back
// buffer with its depth buffer, the front buffer (the last presented frame),
// buffer and texture objects mirrored from memory, clear, present, read-back.
#include "platform/plat_os.h"
#include "platform/plat_window.h"
#include "platform/sdl/gl_internal.h"
#include "platform/sdl/sdl_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

GlCaps GlCapabilities;

static SDL_Window* Window = nullptr;
static SDL_GLContext Context = nullptr;
static bool DeviceOpen = false;
static bool WentFullScreen = false;
static int32_t BackWidth = 0, BackHeight = 0;
// Back buffer: multisampled colour and depth; front buffer: one resolved colour.
static GLuint BackFbo = 0, BackColour = 0, BackDepth = 0;
static GLuint FrontFbo = 0, FrontColour = 0;

static GLenum depth_internal_format(PlatDepthFormat format) {
  switch (format) {
    case PLAT_DEPTH_32: return GL_DEPTH_COMPONENT32;
    case PLAT_DEPTH_24X8: return GL_DEPTH_COMPONENT24;
    default: return GL_DEPTH_COMPONENT16;
  }
}

// Errors of earlier calls must not be taken for those of the next check.
static void clear_errors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
  }
}

static bool has_extension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; i++) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && strcmp(e, name) == 0) return true;
  }
  return false;
}

static bool gl_open_system() {
  Window = sdl_window_handle();
  if (!Window) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Context = SDL_GL_CreateContext(Window);
  if (!Context) {
    Window = nullptr;
    return false;
  }
  SDL_GL_MakeCurrent(Window, Context);
  const char* missing = nullptr;
  if (!gl_load_functions(&missing)) {
    char line[160];
    snprintf(line, sizeof line, "OpenGL: the driver has no %s, no OpenGL device\n", missing);
    plat_debug_output(line);
    SDL_GL_DeleteContext(Context);
    Context = nullptr;
    Window = nullptr;
    return false;
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) {
    SDL_GL_DeleteContext(Context);
    Context = nullptr;
    Window = nullptr;
    return false;
  }
  memset(&GlCapabilities, 0, sizeof GlCapabilities);
  GlCapabilities.s3tc = has_extension("GL_EXT_texture_compression_s3tc");
  GlCapabilities.anisotropy =
      has_extension("GL_EXT_texture_filter_anisotropic") || has_extension("GL_ARB_texture_filter_anisotropic");
  // A software rasteriser filters anisotropically at many times the cost of
  // trilinear filtering (seconds per frame on llvmpipe): there it is left out,
  // as on a device without the capability.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  bool software = renderer && (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe"));
  if (software) GlCapabilities.anisotropy = false;
  // A software rasteriser decodes a compressed texel on every fetch (about a
  // tenth of a frame): there DXT levels are decoded once, at upload, as on a
  // driver without S3TC.
  GlCapabilities.decode_dxt = software || !GlCapabilities.s3tc;
  GlCapabilities.max_anisotropy = 1.0f;
  if (GlCapabilities.anisotropy) glGetFloatv(0x84FF, &GlCapabilities.max_anisotropy);  // MAX_TEXTURE_MAX_ANISOTROPY
  glGetIntegerv(GL_MAX_SAMPLES, &GlCapabilities.max_samples);
  plat_window_set_painted_by_device(true);
  return true;
}

static void gl_close_system() {
  if (Context) {
    SDL_GL_DeleteContext(Context);
    plat_window_set_painted_by_device(false);
  }
  Context = nullptr;
  Window = nullptr;
}

// The largest sample count the driver offers that is not above wanted, 0 when
// there is none. Drivers round a count they lack up to the next one they have
// (llvmpipe draws 4 samples when asked for 2), so each count is tried and the
// renderbuffer asked what it got.
static int32_t sample_count(int32_t wanted) {
  if (wanted > GlCapabilities.max_samples) wanted = GlCapabilities.max_samples;
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  int32_t taken = 0;
  for (int32_t n = wanted; n >= 2 && taken == 0; n--) {
    clear_errors();
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, 16, 16);
    GLint got = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
    if (glGetError() == GL_NO_ERROR && got == n) taken = n;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &rb);
  return taken;
}

// A depth format fits when a multisampled colour and depth frame with it is
// complete.
static bool gl_depth_format_fits(PlatDepthFormat format) {
  if (!Context) return false;
  int32_t samples = sample_count(2);
  clear_errors();
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, 64, 64);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_internal_format(format), 64, 64);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(2, rb);
  glDeleteFramebuffers(1, &fbo);
  return complete;
}

static void delete_frames() {
  if (BackFbo) glDeleteFramebuffers(1, &BackFbo);
  if (FrontFbo) glDeleteFramebuffers(1, &FrontFbo);
  GLuint rbs[3] = {BackColour, BackDepth, FrontColour};
  for (GLuint rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  BackFbo = FrontFbo = BackColour = BackDepth = FrontColour = 0;
}

static bool make_frames(const PlatPresentParams& p) {
  int32_t samples = sample_count(p.samples);
  Gfx.samples = samples;
  glGenFramebuffers(1, &BackFbo);
  glGenRenderbuffers(1, &BackColour);
  glGenRenderbuffers(1, &BackDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, BackColour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, p.width, p.height);
  glBindRenderbuffer(GL_RENDERBUFFER, BackDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth_internal_format(p.depth), p.width, p.height);
  glBindFramebuffer(GL_FRAMEBUFFER, BackFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, BackColour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, BackDepth);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  glGenFramebuffers(1, &FrontFbo);
  glGenRenderbuffers(1, &FrontColour);
  glBindRenderbuffer(GL_RENDERBUFFER, FrontColour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, p.width, p.height);
  glBindFramebuffer(GL_FRAMEBUFFER, FrontFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FrontColour);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  return ok;
}

void gl_bind_back_buffer() { glBindFramebuffer(GL_FRAMEBUFFER, BackFbo); }

static void gl_release_device();

static bool gl_create_device(const PlatPresentParams& p) {
  if (!Context) return false;
  WentFullScreen = false;
  if (!p.windowed) {
    SDL_DisplayMode want = {0, p.width, p.height, 0, nullptr}, mode;
    int display = SDL_GetWindowDisplayIndex(Window);
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &mode)) return false;
    if (SDL_SetWindowDisplayMode(Window, &mode) != 0) return false;
    if (SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN) != 0) return false;
    WentFullScreen = true;
  }
  BackWidth = p.width;
  BackHeight = p.height;
  if (!make_frames(p) || !gl_draw_create()) {
    DeviceOpen = true;
    gl_release_device();
    return false;
  }
  SDL_GL_SetSwapInterval(0);  // present immediately; not every system allows it
  gl_bind_back_buffer();
  // For measuring what submitting a frame costs (the work a GPU driver does
  // on this thread): every draw goes through the driver, nothing is rasterised.
  if (gl_measuring_switch("DRIVETEST_GL_DISCARD")) glEnable(GL_RASTERIZER_DISCARD);
  DeviceOpen = true;
  return true;
}

bool gl_measuring_switch(const char* name) {
  const char* value = getenv(name);
  return value && value[0] == '1';
}

static void gl_release_device() {
  if (!DeviceOpen) return;
  gl_release_shaders();
  gl_draw_release();
  delete_frames();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (WentFullScreen) SDL_SetWindowFullscreen(Window, 0);
  WentFullScreen = false;
  DeviceOpen = false;
}

// ---------------------------------------------------------------------------
// Buffers: a buffer object of the same size; what was written is sent before
// a draw reads it (gl_draw.cpp).

static bool gl_buffer_created(GfxBuffer* b) {
  clear_errors();
  GLuint name = 0;
  glGenBuffers(1, &name);
  if (!name) return false;
  // Buffer objects are untyped: the copy target leaves the draw bindings alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  // The zeroed copy, not nullptr: the driver then holds every page of its
  // store from the start instead of taking them as a drive first writes them.
  glBufferData(GL_COPY_WRITE_BUFFER, b->size, b->data,
               b->usage == PLAT_BUFFER_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &name);
    return false;
  }
  b->native = name;
  return true;
}

static void gl_buffer_destroyed(GfxBuffer* b) {
  if (b->native && DeviceOpen) glDeleteBuffers(1, &b->native);
  b->native = 0;
}

// ---------------------------------------------------------------------------
// Textures: every level is specified at creation (from the zeroed memory), so
// a texture is complete from the start; an unlocked level is sent again.

static GLenum texture_target(const PlatTexture* t) { return t->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

static void upload_level(PlatTexture* t, int32_t face, int32_t level) {
  const GfxLevel* l = gfx_texture_level(t, face, level);
  GLenum target = t->cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
  switch (t->format) {
    case PLAT_FORMAT_X1R5G5B5:
      glTexImage2D(target, level, GL_RGB5, l->width, l->height, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, l->bits);
      break;
    case PLAT_FORMAT_X8R8G8B8:
      glTexImage2D(target, level, GL_RGB8, l->width, l->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, l->bits);
      break;
    case PLAT_FORMAT_A8R8G8B8:
      glTexImage2D(target, level, GL_RGBA8, l->width, l->height, 0, GL_BGRA, GL_UNSIGNED_BYTE, l->bits);
      break;
    case PLAT_FORMAT_DXT1:
    case PLAT_FORMAT_DXT5:
      if (GlCapabilities.decode_dxt) {
        std::vector<uint8_t> rgba(size_t(l->width) * size_t(l->height) * 4);
        if (gfx_decode_dxt(t->format, l->bits, l->size, l->width, l->height, rgba.data()))
          glTexImage2D(target, level, GL_RGBA8, l->width, l->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      } else {
        GLenum format = t->format == PLAT_FORMAT_DXT1 ? DT_GL_COMPRESSED_RGBA_S3TC_DXT1 : DT_GL_COMPRESSED_RGBA_S3TC_DXT5;
        glCompressedTexImage2D(target, level, format, l->width, l->height, 0, GLsizei(l->size), l->bits);
      }
      break;
  }
}

static bool gl_texture_created(PlatTexture* t) {
  clear_errors();
  GLuint name = 0;
  glGenTextures(1, &name);
  if (!name) return false;
  GLenum target = texture_target(t);
  gl_forget_texture_bindings();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, t->level_count - 1);
  for (int32_t f = 0; f < t->faces; f++)
    for (int32_t m = 0; m < t->level_count; m++) upload_level(t, f, m);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return false;
  }
  t->native = name;
  return true;
}

static void gl_texture_destroyed(PlatTexture* t) {
  gl_forget_texture_bindings();
  if (t->native && DeviceOpen) glDeleteTextures(1, &t->native);
  t->native = 0;
}

static void gl_texture_level_unlocked(PlatTexture* t, int32_t face, int32_t level) {
  if (!t->native || !DeviceOpen) return;
  gl_forget_texture_bindings();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(texture_target(t), t->native);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  upload_level(t, face, level);
}

// ---------------------------------------------------------------------------
// Frames

// Clears inside the viewport, as the device's clear does.
static void gl_clear(bool colour, bool depth, uint32_t rgb, float z) {
  gl_bind_back_buffer();
  const GfxViewport& v = Gfx.viewport;
  glEnable(GL_SCISSOR_TEST);
  glScissor(v.x, BackHeight - v.y - v.height, v.width, v.height);
  GLbitfield mask = 0;
  if (colour) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f,
                 1.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);
    glClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask) glClear(mask);
  glDisable(GL_SCISSOR_TEST);
}

// The back buffer is resolved into the front buffer, which is shown in the
// window (scaled to the window's drawable size).
static PlatGfxResult gl_present() {
  clear_errors();
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, BackFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, FrontFbo);
  glBlitFramebuffer(0, 0, BackWidth, BackHeight, 0, 0, BackWidth, BackHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(Window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, BackWidth, BackHeight, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                    w == BackWidth && h == BackHeight ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(Window);
  gl_frame_presented();
  gl_bind_back_buffer();
  return glGetError() == GL_NO_ERROR ? PLAT_GFX_OK : PLAT_GFX_FAILED;
}

static bool gl_read_front_buffer(uint32_t* pixels, int32_t width, int32_t height) {
  if (width != BackWidth || height != BackHeight) return false;
  std::vector<uint32_t> rows(size_t(width) * size_t(height));
  clear_errors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, FrontFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  gl_bind_back_buffer();
  if (glGetError() != GL_NO_ERROR) return false;
  // GL rows come bottom-up; bytes blue, green, red, alpha are 0xAARRGGBB.
  for (int32_t y = 0; y < height; y++) {
    const uint32_t* src = rows.data() + size_t(height - 1 - y) * size_t(width);
    uint32_t* dst = pixels + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; x++) dst[x] = src[x] | 0xFF000000u;
  }
  return true;
}

const GfxBackendOps GlGfxBackend = {
    .open_system = gl_open_system,
    .close_system = gl_close_system,
    .depth_format_fits = gl_depth_format_fits,
    .create_device = gl_create_device,
    .release_device = gl_release_device,
    .buffer_created = gl_buffer_created,
    .buffer_destroyed = gl_buffer_destroyed,
    .texture_created = gl_texture_created,
    .texture_destroyed = gl_texture_destroyed,
    .texture_level_unlocked = gl_texture_level_unlocked,
    .clear = gl_clear,
    .present = gl_present,
    .read_front_buffer = gl_read_front_buffer,
    .draw = gl_draw,
    .create_shaders = gl_create_shaders,
    .release_shaders = gl_release_shaders,
};
