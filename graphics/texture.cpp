// Texture loading through the packed-texture cache. A packed file (".ptx",
// little-endian) holds: u32 compression flag (bit 0) | source bits << 8;
// u32 width and height of level 0; u32 level count | average colour << 8;
// then per level u32 byte count s, u32 0 and s bytes of the level exactly as
// the locked device level holds it. Its write time is the Targa file's.
// Other programs read the format, so it stays as it is; the CRC-32 of the
// whole packed file lives beside it in "NAME.ptx.crc" (8 hex digits, CR LF),
// which catches damage to the pixels that leaves the structure whole.
#include "graphics/texture.h"

#include "common/binary_reader.h"
#include "common/services.h"
#include "common/sizes_and_names.h"
#include "graphics/texture_image.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

// Longest path the loader builds; a longer one is refused, not cut.
static const size_t PathSize = 512;

// The colour key of the level conversion: opaque black becomes transparent
// black, which the DXT1 and DXT5 formats keep.
static const uint32_t ColourKey = 0xFF000000u;

static PlatFormat device_format(int32_t bits, bool compressed) {
  if (bits == 16) return compressed ? PLAT_FORMAT_DXT1 : PLAT_FORMAT_X1R5G5B5;
  if (bits == 24) return compressed ? PLAT_FORMAT_DXT1 : PLAT_FORMAT_X8R8G8B8;
  return compressed ? PLAT_FORMAT_DXT5 : PLAT_FORMAT_A8R8G8B8;
}

static PlatFormat source_format(int32_t bits) {
  if (bits == 16) return PLAT_FORMAT_X1R5G5B5;
  return bits == 24 ? PLAT_FORMAT_X8R8G8B8 : PLAT_FORMAT_A8R8G8B8;
}

// A packed file read or written, with the CRC-32 of its bytes so far.
struct PackedFile {
  FILE* f;
  uint32_t crc;
};

static void add_to_crc(PackedFile* p, const void* bytes, size_t n) {
  p->crc = uint32_t(crc32(p->crc, static_cast<const Bytef*>(bytes), uInt(n)));
}

static bool read_bytes(PackedFile* p, void* out, size_t n) {
  if (fread(out, 1, n, p->f) != n) return false;
  add_to_crc(p, out, n);
  return true;
}

static bool write_bytes(PackedFile* p, const void* bytes, size_t n) {
  add_to_crc(p, bytes, n);
  return fwrite(bytes, 1, n, p->f) == n;
}

static bool read_u32(PackedFile* p, uint32_t* v) {
  uint8_t b[4];
  if (!read_bytes(p, b, 4)) return false;
  *v = get_u32(b);
  return true;
}

static bool write_u32(PackedFile* p, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return write_bytes(p, b, 4);
}

// The checksum file of a packed file: its name plus ".crc".
static bool checksum_path(const char* packed, char* out, size_t size) {
  int n = snprintf(out, size, "%s.crc", packed);
  return n > 0 && size_t(n) < size;
}

// The CRC-32 stored beside the packed file; false when there is none (a cache
// packed before the checksums, or by another program) or it is unreadable.
static bool read_checksum(const char* packed, uint32_t* crc) {
  char path[PathSize + 8];
  if (!checksum_path(packed, path, sizeof path)) return false;
  FILE* f = plat_fopen(path, "rb");
  if (!f) return false;
  char text[16] = {};
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  if (n < 8) return false;
  uint32_t v = 0;
  for (int i = 0; i < 8; i++) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    v = v << 4 | uint32_t(digit);
  }
  *crc = v;
  return true;
}

// Opens a file of the cache for writing; a read-only one is made writable once.
static FILE* open_for_rewriting(const char* path) {
  FILE* q = plat_fopen(path, "wb");
  if (!q && plat_file_exists(path)) {
    plat_set_read_only(path, false);
    q = plat_fopen(path, "wb");
  }
  return q;
}

// Writes the checksum file; a checksum file that could not be written whole is
// removed, so the next load packs the texture again rather than trust it.
static void write_checksum(const char* packed, uint32_t crc) {
  char path[PathSize + 8];
  if (!checksum_path(packed, path, sizeof path)) return;
  FILE* f = open_for_rewriting(path);
  if (!f) return;
  bool ok = fprintf(f, "%08X\r\n", unsigned(crc)) == 10;
  if (fclose(f) != 0 || !ok) plat_remove_file(path);
}

static void remove_checksum(const char* packed) {
  char path[PathSize + 8];
  if (checksum_path(packed, path, sizeof path) && plat_file_exists(path)) plat_remove_file(path);
}

// Reads a packed file; *crc (when given) is the CRC-32 of the bytes read.
static PlatTexture* read_packed_texture(const char* packed_path, uint32_t* average_colour, uint32_t* crc) {
  FILE* file = plat_fopen(packed_path, "rb");
  if (!file) return nullptr;
  PackedFile p = {file, uint32_t(crc32(0L, Z_NULL, 0))};
  PackedFile* f = &p;
  uint32_t header[4];
  for (uint32_t& h : header) {
    if (!read_u32(f, &h)) {
      fclose(file);
      return nullptr;
    }
  }
  bool compressed = (header[0] & 1) != 0;
  uint32_t bits = header[0] >> 8;
  if (bits != 16 && bits != 24 && bits != 32) {
    fclose(file);
    return nullptr;
  }
  if (average_colour) *average_colour = header[3] >> 8;
  // Sides beyond the device's limit (or beyond i32) are refused by the device.
  int32_t width = header[1] > 0x7fffffffu ? -1 : int32_t(header[1]);
  int32_t height = header[2] > 0x7fffffffu ? -1 : int32_t(header[2]);
  int32_t levels = int32_t(header[3] & 0xFF);
  PlatTexture* t = plat_create_texture(width, height, levels, device_format(int32_t(bits), compressed));
  if (!t) {
    fclose(file);
    return nullptr;
  }
  for (int32_t i = 0; i < levels; i++) {
    uint32_t size = 0, reserved = 0;
    PlatLockedLevel level;
    bool ok = read_u32(f, &size) && read_u32(f, &reserved) && plat_lock_texture(t, 0, i, PLAT_LOCK_NORMAL, &level);
    if (!ok) {
      fclose(file);
      plat_texture_release(t);
      return nullptr;
    }
    // The level's size is fixed by the device layout; any other count is a
    // damaged file.
    ok = size == level.size && read_bytes(f, level.bits, size);
    plat_unlock_texture(t, 0, i);
    if (!ok) {
      fclose(file);
      plat_texture_release(t);
      return nullptr;
    }
  }
  fclose(file);
  if (crc) *crc = p.crc;
  return t;
}

PlatTexture* load_packed_texture(const char* packed_path, uint32_t* average_colour) {
  return read_packed_texture(packed_path, average_colour, nullptr);
}

PlatTexture* load_texture(const char* file_name, const char* folder, bool compressed, uint32_t* average_colour) {
  if (!file_name) return nullptr;
  char path[PathSize], packed[PathSize];
  int n = folder ? snprintf(path, sizeof path, "%s\\%s", folder, file_name)
                 : snprintf(path, sizeof path, "%s", file_name);
  if (n < 0 || size_t(n) >= sizeof path - 4) return nullptr;
  memcpy(packed, path, sizeof packed);
  replace_extension(packed, sizeof packed, "ptx");

  uint32_t stored_crc = 0, crc = 0;
  FILE* f = plat_fopen(path, "rb");
  if (!f) {
    // The packed file alone: nothing to pack it again from, so a damaged one
    // is used as it is, with a line.
    PlatTexture* t = read_packed_texture(packed, average_colour, &crc);
    if (t && read_checksum(packed, &stored_crc) && crc != stored_crc)
      debug_printf("Packed texture %s is damaged, used as it is: its source is missing\n", packed);
    return t;
  }

  uint64_t stamp = 0, packed_stamp = 0;
  bool have_stamp = plat_get_write_time(path, &stamp);
  // A packed file without its checksum (packed before the checksums, or by
  // another program) cannot be trusted to be whole: it is packed again.
  if (have_stamp && plat_file_exists(packed) && plat_get_write_time(packed, &packed_stamp) &&
      packed_stamp == stamp && read_checksum(packed, &stored_crc)) {
    PlatTexture* t = read_packed_texture(packed, average_colour, &crc);
    if (t && crc == stored_crc) {
      fclose(f);
      return t;
    }
    release_texture(&t);
    // Damaged after it was stamped (a cut copy, a bad sector, overwritten
    // bytes): the source is at hand, so the texture is packed again from it.
    debug_printf("Packed texture %s is damaged, packed again from its source\n", packed);
  }

  debug_printf("Packing Texture: %s\n", path);
  TargaImage image = {0, 0, 0, nullptr};
  if (!read_targa_header(f, &image.width, &image.height, &image.bits)) {
    fclose(f);
    return nullptr;
  }
  const int32_t levels = mip_level_count(image.width, image.height);
  PlatTexture* t = plat_create_texture(image.width, image.height, levels, device_format(image.bits, compressed));
  if (!t) {
    fclose(f);
    return nullptr;
  }
  const int32_t bytes = targa_pixel_bytes(image.bits);
  image.pixels = static_cast<uint8_t*>(malloc(size_t(image.width) * size_t(image.height) * size_t(bytes)));
  bool rows_read = image.pixels && read_targa_rows(f, &image);
  fclose(f);
  if (!rows_read) {
    free(image.pixels);
    plat_texture_release(t);
    return nullptr;
  }

  uint32_t average = targa_average_colour(image);
  if (average_colour) *average_colour = average;

  // The old checksum goes first: a packed file written without its new one
  // (the program stopped in between) is packed again, not called damaged.
  remove_checksum(packed);
  PackedFile q = {open_for_rewriting(packed), uint32_t(crc32(0L, Z_NULL, 0))};
  // A packed file that could not be written completely is removed rather than
  // stamped, so the next load packs the image again.
  bool written = q.f && write_u32(&q, uint32_t(image.bits) << 8 | (compressed ? 1u : 0u)) &&
                 write_u32(&q, uint32_t(image.width)) && write_u32(&q, uint32_t(image.height)) &&
                 write_u32(&q, average << 8 | uint32_t(levels));

  for (int32_t i = 0; i < levels; i++) {
    if (i > 0) targa_shrink(&image);
    PlatGfxResult r = plat_load_texture_level(t, 0, i, image.pixels, source_format(image.bits),
                                              image.width * bytes, image.width, image.height, ColourKey);
    if (r != PLAT_GFX_OK) written = false;
    PlatLockedLevel level;
    if (plat_lock_texture(t, 0, i, PLAT_LOCK_READ_ONLY, &level)) {
      if (q.f && written)
        written = write_u32(&q, level.size) && write_u32(&q, 0) && write_bytes(&q, level.bits, level.size);
      plat_unlock_texture(t, 0, i);
    } else {
      written = false;
    }
  }
  free(image.pixels);

  if (q.f) {
    if (fclose(q.f) != 0) written = false;
    if (written && have_stamp) {
      plat_set_write_time(packed, stamp);
      write_checksum(packed, q.crc);
    } else {
      plat_remove_file(packed);
    }
  }
  return t;
}

PlatTexture* load_texture_or_warn(const char* file_name, const char* folder, bool compressed,
                                  uint32_t* average_colour) {
  PlatTexture* t = load_texture(file_name, folder, compressed, average_colour);
  if (!t) debug_printf(" Loading \"%s\" failed !\n", file_name ? file_name : "");
  return t;
}

void release_texture(PlatTexture** texture) {
  if (!texture || !*texture) return;
  plat_texture_release(*texture);
  *texture = nullptr;
}
