// Packing a 1024 x 1024 24-bit Targa image into a compressed texture with its
// packed file, against loading that packed file, on the memory device.
// Loading is expected to be at least 20 times faster than packing.
#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/texture.h"
#include "platform/plat_backend.h"
#include "platform/plat_files.h"
#include "platform/plat_files.h"

namespace {

// Holds the temporary folder, the headless device and the source image "big.tga" that both
// benchmarks read; the destructor removes the folder and everything packed into it.
struct Fixture {
  std::string folder;
  Fixture() {
    folder = plat_make_temp_folder("dt_bench_");
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    plat_gfx_open_system();
    PlatPresentParams p = {800, 600, PLAT_DEPTH_24X8, 2, true};
    plat_gfx_create_device(p);
    // A noisy gradient, so that the blocks are not uniform.
    const int side = 1024;
    // An 18-byte Targa header followed by 3 bytes per pixel: 18 + 1024 x 1024 x 3 = 3,145,746
    // bytes, all zero to start.
    std::vector<unsigned char> file(18 + size_t(side) * side * 3, 0);
    // Targa image type 2, uncompressed true colour; width and height follow as little-endian
    // 16-bit values (1024 gives 0 and 4).
    file[2] = 2;
    file[12] = side & 255;
    file[13] = side >> 8;
    file[14] = side & 255;
    file[15] = side >> 8;
    file[16] = 24;
    uint32_t seed = 12345;
    for (size_t i = 18; i < file.size(); i += 3) {
      size_t p = (i - 18) / 3;
      seed = seed * 1664525u + 1013904223u;
      // Pixels run row by row with bytes in blue, green, red order; blue is the column / 4 plus 0
      // to 15 of noise, green the row / 4 plus 0 to 7.
      file[i] = (unsigned char)(p % side / 4 + (seed >> 28));
      file[i + 1] = (unsigned char)(p / side / 4 + (seed >> 29));
      file[i + 2] = (unsigned char)((p % 97) + 60);
    }
    FILE* f = fopen((folder + "/big.tga").c_str(), "wb");
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Built on first use and shared by both benchmarks, so the image is written once.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_PackTexture(benchmark::State& state) {
  Fixture& f = fixture();
  std::string packed = f.folder + "/big.ptx";
  for (auto _ : state) {
    // The packed file is removed outside the timing, so each timed load packs the image again.
    state.PauseTiming();
    plat_remove_file(packed.c_str());
    state.ResumeTiming();
    PlatTexture* t = load_texture("big.tga", f.folder.c_str(), true, nullptr);
    if (!t) state.SkipWithError("packing failed");
    plat_texture_release(t);
  }
}
BENCHMARK(BM_PackTexture)->Unit(benchmark::kMillisecond);

void BM_LoadPackedTexture(benchmark::State& state) {
  Fixture& f = fixture();
  // This untimed first load writes the packed file, so every timed load below reads it instead of
  // packing.
  PlatTexture* first = load_texture("big.tga", f.folder.c_str(), true, nullptr);
  plat_texture_release(first);
  for (auto _ : state) {
    PlatTexture* t = load_texture("big.tga", f.folder.c_str(), true, nullptr);
    if (!t) state.SkipWithError("loading failed");
    plat_texture_release(t);
  }
}
BENCHMARK(BM_LoadPackedTexture)->Unit(benchmark::kMillisecond);

}  // namespace
