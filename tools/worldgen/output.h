// Where worldgen writes: a root folder, the files written below it with their
// sizes, and a little-endian byte builder for the binary formats. Paths below
// the root are data paths with backslashes ("Autos\kzl\kzl.txt"), as the
// programs that read them write them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace worldgen {

struct WrittenFile {
  std::string path;  // data path below the root
  int64_t size;      // bytes
};

struct WorldOutput {
  std::string root;                  // host folder, created when missing
  std::vector<WrittenFile> files;    // in the order written
  std::string error;                 // set by the first failure
};

// Creates the root folder when missing; false (with error set) when it cannot.
bool out_open(WorldOutput* out, const std::string& root);
// Writes bytes exactly as given to root\path, creating the folders on the way.
// False (with error set) when the file cannot be written.
bool out_write(WorldOutput* out, const std::string& path, const std::string& bytes);
// Text with every "\n" written as CR LF, the line end of the data files.
bool out_write_text(WorldOutput* out, const std::string& path, const std::string& text);
// "\n" -> "\r\n".
std::string crlf(const std::string& text);

// Little-endian byte string, field by field.
struct ByteWriter {
  std::string s;
  void u8(uint8_t v) { s.push_back(char(v)); }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void u32(uint32_t v) {
    for (int b = 0; b < 4; b++) u8(uint8_t(v >> (8 * b)));
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void zeros(size_t n) { s.append(n, '\0'); }
  // Text in a field of n bytes, cut to n - 1 characters and NUL-padded.
  void text(const std::string& t, size_t n) {
    std::string f = t.substr(0, n - 1);
    s += f;
    zeros(n - f.size());
  }
};

}  // namespace worldgen
