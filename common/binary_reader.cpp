// Checked reading of binary data files.
#include "common/binary_reader.h"

#include "platform/plat_files.h"

// The size is queried before opening, so an unsizable path fails with no file open; any failure
// leaves the reader empty.
bool reader_open(BinaryReader* r, const char* path) {
  r->file = nullptr;
  r->remaining = 0;
  int64_t size = plat_file_size(path);
  if (size < 0) return false;
  r->file = plat_fopen(path, "rb");
  if (!r->file) return false;
  r->remaining = size;
  return true;
}

void reader_close(BinaryReader* r) {
  if (r->file) fclose(r->file);
  r->file = nullptr;
  r->remaining = 0;
}

bool reader_read(BinaryReader* r, void* out, size_t n) {
  if (!r->file) return false;
  // A zero-byte read calls no fread and succeeds.
  size_t got = n ? fread(out, 1, n, r->file) : 0;
  r->remaining -= int64_t(got);
  // Clamped so reading past the queried size never drives the count below zero.
  if (r->remaining < 0) r->remaining = 0;
  return got == n;
}

bool reader_skip(BinaryReader* r, int64_t n) {
  // A skip beyond the bytes left fails without moving the file.
  if (!r->file || n < 0 || n > r->remaining) return false;
  if (fseeko(r->file, off_t(n), SEEK_CUR) != 0) return false;
  r->remaining -= n;
  return true;
}

bool reader_holds(const BinaryReader* r, int64_t count, int64_t size) {
  if (count < 0 || size < 0) return false;
  if (size == 0 || count == 0) return true;
  // Dividing avoids overflowing count * size; e.g. 100 bytes left, size 12: 100 / 12 = 8 records
  // fit.
  return count <= r->remaining / size;
}
