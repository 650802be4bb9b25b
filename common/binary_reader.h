// Checked little-endian reading of the binary data files (scenario, meshes,
// packed textures). Every read reports a short file; counts are checked
// against the bytes left before anything is allocated for them, so an absurd
// count is a damaged file, not a huge allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "arrays of u16 and f32 are read straight from the little-endian files");

struct BinaryReader {
  FILE* file = nullptr;
  int64_t remaining = 0;  // bytes not yet read
};

// Opens a data path (backslashes, any case). False when it cannot be opened.
bool reader_open(BinaryReader* r, const char* path);
void reader_close(BinaryReader* r);
// Reads exactly n bytes; false on a short file (out then holds what was read).
bool reader_read(BinaryReader* r, void* out, size_t n);
bool reader_skip(BinaryReader* r, int64_t n);
// True when count records of size bytes are still in the file (count >= 0).
bool reader_holds(const BinaryReader* r, int64_t count, int64_t size);

// Field decoding from a record read into memory.
inline int32_t get_i32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return int32_t(v);
}
inline uint32_t get_u32(const uint8_t* p) { return uint32_t(get_i32(p)); }
inline int16_t get_i16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float get_f32(const uint8_t* p) {
  uint32_t v = get_u32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline void get_f32s(const uint8_t* p, float* out, int n) {
  for (int i = 0; i < n; i++) out[i] = get_f32(p + 4 * i);
}
