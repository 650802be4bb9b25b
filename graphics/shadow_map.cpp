// Shadow map file and shadow query.
#include "graphics/shadow_map.h"

#include "common/binary_reader.h"

#include <cmath>
#include <cstdlib>

ShadowMap* LoadedShadowMap = nullptr;

static const int ShadowHeaderSize = 68;

void release_shadow_map() {
  if (!LoadedShadowMap) return;
  free(LoadedShadowMap->depths);
  free(LoadedShadowMap);
  LoadedShadowMap = nullptr;
}

// Memory running out leaves the scenario without a shadow map, as a missing
// file does; only a damaged file fails.
bool load_shadow_map(const char* path) {
  release_shadow_map();
  BinaryReader r;
  if (!reader_open(&r, path)) return true;
  uint8_t header[ShadowHeaderSize];
  if (!reader_read(&r, header, sizeof header)) {
    reader_close(&r);
    return false;
  }
  int32_t cols = get_i32(header), rows = get_i32(header + 4);
  // The query interpolates between neighbouring cells: at least 2 x 2.
  if (cols < 2 || rows < 2 || !reader_holds(&r, int64_t(cols) * rows, 4)) {
    reader_close(&r);
    return false;
  }
  ShadowMap* map = static_cast<ShadowMap*>(calloc(1, sizeof(ShadowMap)));
  size_t count = size_t(cols) * size_t(rows);
  float* depths = map ? static_cast<float*>(malloc(count * sizeof(float))) : nullptr;
  if (!depths) {
    free(map);
    reader_close(&r);
    return true;
  }
  bool ok = reader_read(&r, depths, count * sizeof(float));
  reader_close(&r);
  if (!ok) {
    free(depths);
    free(map);
    return false;
  }
  map->cols = cols;
  map->rows = rows;
  for (int k = 0; k < 3; k++) {
    map->offset[k] = get_f32(header + 8 + 8 * k);
    map->scale[k] = get_f32(header + 12 + 8 * k);
  }
  get_f32s(header + 32, map->light, 9);
  map->depths = depths;
  LoadedShadowMap = map;
  return true;
}

// floor(c) clamped to 0 ... last; a coordinate that is not a number gives 0.
static int32_t clamped_cell(float c, int32_t last) {
  if (!(c >= 0.0f)) return 0;
  if (c >= float(last)) return last;
  return int32_t(std::floor(c));
}

bool in_shadow(float x, float y, float z) {
  const ShadowMap* m = LoadedShadowMap;
  if (!m) return false;
  const float* L = m->light;
  float u = (x * L[0] + y * L[3] + z * L[6] - m->offset[0]) / m->scale[0];
  float v = (x * L[1] + y * L[4] + z * L[7] - m->offset[1]) / m->scale[1];
  float d = (x * L[2] + y * L[5] + z * L[8] - m->offset[2]) / m->scale[2];
  int32_t i = clamped_cell(u, m->cols - 2), j = clamped_cell(v, m->rows - 2);
  // The weights come from the remainders even where the cell was clamped, so
  // points beyond the border extrapolate from the border cells.
  float fu = std::fmod(u, 1.0f), fv = std::fmod(v, 1.0f);
  const float* row0 = m->depths + size_t(j) * size_t(m->cols);
  const float* row1 = row0 + m->cols;
  float h = (1.0f - fu) * (1.0f - fv) * row0[i] + fu * (1.0f - fv) * row0[i + 1] + (1.0f - fu) * fv * row1[i] +
            fu * fv * row1[i + 1];
  return d > h + m->scale[0] / m->scale[2];
}
