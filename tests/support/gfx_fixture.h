// Graphics test helpers: the headless memory device, Targa images made by the
// tests, little-endian byte strings and a capture of the debug output.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_backend.h"
#include "platform/plat_gfx.h"
#include "support/temp_dir.h"

// Opens the memory device once per test program (800 x 600).
inline bool use_memory_device() {
  if (plat_gfx_device_ready()) return true;
  plat_set_backend(PLAT_BACKEND_HEADLESS);
  if (!plat_gfx_open_system()) return false;
  PlatPresentParams p = {800, 600, PLAT_DEPTH_24X8, 2, true};
  return plat_gfx_create_device(p);
}

struct LeBytes {
  std::string s;
  LeBytes& u8(uint8_t v) {
    s.push_back(char(v));
    return *this;
  }
  LeBytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  LeBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  LeBytes& f32(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return u32(v);
  }
  LeBytes& zeros(size_t n) {
    s.append(n, '\0');
    return *this;
  }
  // Text in a NUL-padded field of n bytes.
  LeBytes& text(const std::string& t, size_t n) {
    std::string f = t.substr(0, n - 1);
    s += f;
    return zeros(n - f.size());
  }
};

inline uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; b--) v = (v << 8) | uint8_t(s[at + size_t(b)]);
  return v;
}

// A Targa file: the 18-byte header and the pixel bytes as given (bottom row
// first, as the file stores them). Type 2, no identification, no colour map
// unless the caller changes the header afterwards.
inline std::string targa_file(int width, int height, int bits, const std::string& pixels) {
  LeBytes b;
  b.u8(0).u8(0).u8(2).zeros(9).u16(uint16_t(width)).u16(uint16_t(height)).u8(uint8_t(bits)).u8(0);
  return b.s + pixels;
}

// Pixels of a w x h image filled by fn(x, y_from_bottom) -> 0xAARRGGBB in the
// file's byte layout for the bit depth (16-bit: the low 16 bits as stored).
template <typename Fn>
inline std::string targa_pixels(int width, int height, int bits, Fn fn) {
  std::string s;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t c = fn(x, y);
      if (bits == 16) {
        s.push_back(char(c & 0xff));
        s.push_back(char((c >> 8) & 0xff));
      } else {
        s.push_back(char(c & 0xff));
        s.push_back(char((c >> 8) & 0xff));
        s.push_back(char((c >> 16) & 0xff));
        if (bits == 32) s.push_back(char((c >> 24) & 0xff));
      }
    }
  }
  return s;
}

// Collects the debug output while alive (through the debug log file).
struct DebugCapture {
  TempDir dir;
  std::string file;
  DebugCapture() : file(dir.file("debug.txt")) { setenv("DRIVETEST_DEBUG_LOG", file.c_str(), 1); }
  ~DebugCapture() { unsetenv("DRIVETEST_DEBUG_LOG"); }
  std::string text() const { return read_file_bytes(file); }
  void clear() const { std::remove(file.c_str()); }
};
