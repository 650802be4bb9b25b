// Private to the OpenGL device: the GL headers and what its files share.
#pragma once
#ifdef _WIN32
// Windows' OpenGL library exports version 1.1 only: every function the device
// calls is a pointer, looked up once a context exists (gl_load_functions).
#include <GL/glcorearb.h>
#define DT_GL_FUNCTION(type, name) extern type name;
#include "platform/sdl/gl_functions.inc"
#undef DT_GL_FUNCTION
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include "platform/gfx_internal.h"

// S3TC and anisotropic filtering come from extensions that the core header
// does not carry.
#define DT_GL_COMPRESSED_RGBA_S3TC_DXT1 0x83F1
#define DT_GL_COMPRESSED_RGBA_S3TC_DXT5 0x83F3
#define DT_GL_TEXTURE_MAX_ANISOTROPY 0x84FE

struct GlCaps {
  bool s3tc;
  bool decode_dxt;  // DXT levels go up decoded to RGBA8
  bool anisotropy;
  float max_anisotropy;
  int32_t max_samples;
};
extern GlCaps GlCapabilities;

// Looks up the OpenGL functions of gl_functions.inc in the current context
// where the system's library does not export them (Windows); false with the
// name of the first one missing. Nothing to do elsewhere.
bool gl_load_functions(const char** missing);

// The MSAA frame that draws go into (back buffer).
void gl_bind_back_buffer();
// A measuring switch of the environment (DRIVETEST_GL_...) is set to 1.
bool gl_measuring_switch(const char* name);

// Fixed-function programs, one per state set (gl_fixed.cpp): the known sets
// are compiled by gl_fixed_create; gl_use_fixed_program selects the program of
// the recorded state (compiling it when it is new) and sets its uniforms from
// the state and the world x view (x projection) matrices.
bool gl_fixed_create();
void gl_fixed_release();
bool gl_use_fixed_program(const float wvp[16], const float wv[16]);
// Start-up is over: programs compiled from now on count as late.
void gl_fixed_start_up_done();
// Counts one linked program, late once the device's shaders are created.
void gl_count_program_link();

// Drawing (gl_draw.cpp).
bool gl_draw_create();
void gl_draw_release();
void gl_draw(const GfxDraw& draw);
// The frame was presented (a flush of its own): the draw count starts again.
void gl_frame_presented();
// Texture units were rebound or a texture deleted outside the draws: the next
// draw binds every stage again.
void gl_forget_texture_bindings();

// Shader programs (gl_shaders.cpp).
// The alpha test's comparison in GLSL, passes(func, alpha, ref) with func as
// PlatCompare, shared by the fragment shaders of both drawing paths.
extern const char* const GlslAlphaTest;
// Compiles one shader from its source parts in order; 0 on failure, with
// "name: compiler log" in message.
GLuint gl_compile_shader(GLenum type, const char* const* parts, int32_t part_count, const char* name,
                         char* message, int32_t size);
// Points the program's sampler uniforms names[0 ... PlatStageCount - 1] at
// texture units 0 ... 3 (a name the program lacks is skipped); the program
// becomes the one in use.
void gl_bind_sampler_units(GLuint program, const char* const names[PlatStageCount]);
// Uniform values are sent only when they differ from what the program holds:
// true (and sent updated) when the n floats of value differ from sent, or all.
bool gl_uniform_changed(bool all, float* sent, const float* value, size_t n);
// A packed colour 0x00RRGGBB into a vec3 uniform, when it differs from *sent or all.
void gl_uniform_colour(GLint location, uint32_t rgb, bool all, uint32_t* sent);
bool gl_create_shaders(char* message, int32_t size);
void gl_release_shaders();
// Uses the program of the set vertex and pixel shader with the recorded
// constants, fog and alpha test; false when the pair does not link.
bool gl_use_shader_program();
