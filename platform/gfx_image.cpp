// Image surfaces in system memory: the front-buffer copy and BMP writing.
#include "platform/gfx_internal.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-declarations"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

PlatImageSurface* plat_create_image_surface(int32_t width, int32_t height) {
  // Sizes must be 1 to 16384. Pixels are 4 bytes each and start at zero.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return nullptr;
  PlatImageSurface* s = new (std::nothrow) PlatImageSurface;
  if (!s) return nullptr;
  s->width = width;
  s->height = height;
  s->pixels = static_cast<uint32_t*>(calloc(size_t(width) * size_t(height), 4));
  if (!s->pixels) {
    // The struct is freed when the pixel allocation fails, so nothing is left half made.
    delete s;
    return nullptr;
  }
  return s;
}

void plat_release_image_surface(PlatImageSurface* s) {
  if (!s) return;
  free(s->pixels);
  delete s;
}

const uint32_t* plat_image_surface_pixels(const PlatImageSurface* s, int32_t* width, int32_t* height) {
  if (!s) return nullptr;
  if (width) *width = s->width;
  if (height) *height = s->height;
  return s->pixels;
}

PlatGfxResult plat_copy_front_buffer(PlatImageSurface* s) {
  if (!s || !plat_gfx_device_ready()) return PLAT_GFX_INVALID_CALL;
  // The surface must match the back buffer exactly. NOT_AVAILABLE means the backend could not read
  // the front buffer.
  if (s->width != Gfx.back_width || s->height != Gfx.back_height) return PLAT_GFX_INVALID_CALL;
  if (!gfx_backend()->read_front_buffer(s->pixels, s->width, s->height)) return PLAT_GFX_NOT_AVAILABLE;
  return PLAT_GFX_OK;
}

struct BmpWriter {
  FILE* file;
  bool failed;
};

static void write_to_file(void* context, void* data, int size) {
  BmpWriter* w = static_cast<BmpWriter*>(context);
  // The stb callback cannot return an error, so short writes are recorded in failed.
  if (fwrite(data, 1, size_t(size), w->file) != size_t(size)) w->failed = true;
}

PlatGfxResult plat_save_surface_bmp(const PlatImageSurface* s, const char* path) {
  if (!s || !path) return PLAT_GFX_INVALID_CALL;
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(size_t(s->width) * size_t(s->height) * 3);
  } catch (...) {
    return PLAT_GFX_OUT_OF_MEMORY;
  }
  // Each pixel is read as 0x..RRGGBB and its top byte is dropped, giving 3 bytes per pixel for the
  // writer.
  for (size_t i = 0, n = size_t(s->width) * size_t(s->height); i < n; i++) {
    uint32_t c = s->pixels[i];
    rgb[i * 3 + 0] = uint8_t(c >> 16);
    rgb[i * 3 + 1] = uint8_t(c >> 8);
    rgb[i * 3 + 2] = uint8_t(c);
  }
  FILE* f = plat_fopen(path, "wb");
  if (!f) return PLAT_GFX_FAILED;
  BmpWriter writer = {f, false};
  int ok = stbi_write_bmp_to_func(write_to_file, &writer, s->width, s->height, 3, rgb.data());
  // A failing fclose also counts as a failure, since buffered data may be written only at close.
  if (fclose(f) != 0) writer.failed = true;
  return ok && !writer.failed ? PLAT_GFX_OK : PLAT_GFX_FAILED;
}
