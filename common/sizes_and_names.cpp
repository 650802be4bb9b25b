// Texture size helpers (power-of-two check, mip level count) and the file-name
// extension helper used for the packed texture files beside their images.
#include <cstring>

#include "common/sizes_and_names.h"

bool is_power_of_two(int v) {
  while (v >= 2) {
    if (v & 1) return false;
    v >>= 1;
  }
  return true;
}

// Levels go down while both sides can be halved and stay at least 4 texels:
// 256 x 256 has 7 (down to 4 x 4), 512 x 64 has 5 (down to 32 x 4).
int mip_level_count(int w, int h) {
  if (w < 5) return 1;
  int count = 1;
  while (w > 4 && h >= 5) {
    w >>= 1;
    h >>= 1;
    count++;
  }
  return count;
}

// Both separators count: data paths use '\', host paths '/'.
void replace_extension(char* path, size_t size, const char* ext) {
  if (size == 0) return;
  size_t len = strnlen(path, size - 1);
  path[len] = '\0';
  if (len == 0) return;
  size_t at = len;  // where '.' and ext are written
  for (size_t i = len; i > 0; i--) {
    char c = path[i - 1];
    if (c == '.') {
      at = i - 1;
      break;
    }
    if (c == '\\' || c == '/') break;
  }
  size_t pos = at;
  if (pos < size - 1) path[pos++] = '.';
  for (const char* e = ext; *e && pos < size - 1; e++) path[pos++] = *e;
  path[pos] = '\0';
}
