// Vertex and index buffers, textures and cube textures: their memory, level
// layout, locks and reference counts. The backend mirrors them on the device.
#include "platform/gfx_internal.h"
#include "platform/os_files.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Only the two block formats count as compressed; every other format, known or not, is laid out
// texel by texel.
bool gfx_format_is_compressed(PlatFormat format) {
  return format == PLAT_FORMAT_DXT1 || format == PLAT_FORMAT_DXT5;
}

// Bytes per texel. The block formats and any format not listed give 0, so a pitch computed from
// this comes out 0 for them.
int32_t gfx_format_texel_bytes(PlatFormat format) {
  switch (format) {
    case PLAT_FORMAT_X1R5G5B5: return 2;
    case PLAT_FORMAT_X8R8G8B8:
    case PLAT_FORMAT_A8R8G8B8: return 4;
    default: return 0;
  }
}

// Bytes per 4x4 block of texels.
int32_t gfx_format_block_bytes(PlatFormat format) {
  if (format == PLAT_FORMAT_DXT1) return 8;
  if (format == PLAT_FORMAT_DXT5) return 16;
  return 0;
}

// Block formats round each side up to whole 4x4 blocks. A 10x6 DXT5 level has pitch ceil(10/4) = 3
// blocks x 16 = 48 bytes and 2 rows, and a 1x1 level still takes one full block. Uncompressed
// formats have one row per texel row, so 10 texels of A8R8G8B8 give a pitch of 40.
void gfx_level_layout(PlatFormat format, int32_t width, int32_t height, int32_t* pitch, int32_t* rows) {
  if (gfx_format_is_compressed(format)) {
    *pitch = ((width + 3) / 4) * gfx_format_block_bytes(format);
    *rows = (height + 3) / 4;
  } else {
    *pitch = width * gfx_format_texel_bytes(format);
    *rows = height;
  }
}

// Accepts values 0 through PLAT_FORMAT_DXT5. The cast to unsigned turns any negative value into a
// large one, so it fails the test as well.
static bool format_known(PlatFormat format) { return uint32_t(format) <= PLAT_FORMAT_DXT5; }

// ---------------------------------------------------------------------------
// Buffers

// Writes one byte of every page (a zero, where calloc left zeros), so the
// block is resident now. calloc maps large blocks without touching them, and a
// dynamic buffer that a drive fills piece by piece (the vertex batches advance
// through theirs a little further each frame while the tyre marks grow) would
// otherwise grow the program's resident memory for hours. Through a volatile
// pointer, because the compiler drops plain zero stores into fresh calloc memory.
static void gfx_touch_pages(void* block, size_t bytes) {
  // The page size is asked for once, on the first call, and then kept.
  static const size_t page = os_page_size();
  volatile uint8_t* p = static_cast<uint8_t*>(block);
  // Stepping by a page writes the first byte of each page; a block shorter than a page still gets
  // its first byte written.
  for (size_t i = 0; i < bytes; i += page) p[i] = 0;
}

// The record is zeroed before any check, so a failed buffer has null data and an empty dirty
// range. Sizes of 0 or above 0x40000000 bytes are refused before anything is allocated.
static bool init_buffer(GfxBuffer* b, uint32_t bytes, PlatBufferUsage usage, bool is_index) {
  memset(b, 0, sizeof *b);
  if (bytes == 0 || bytes > 0x40000000u) return false;
  b->data = static_cast<uint8_t*>(calloc(bytes, 1));
  if (!b->data) return false;
  gfx_touch_pages(b->data, bytes);
  b->size = bytes;
  b->usage = usage;
  b->is_index = is_index;
  // The backend may refuse, as the memory device does above its size limit. The bytes are freed
  // here, and the caller deletes the wrapper.
  if (!gfx_backend()->buffer_created(b)) {
    free(b->data);
    return false;
  }
  return true;
}

// Unbinds first so the drawing state keeps no pointer to a freed buffer. The backend hook is
// skipped when no system is open.
static void destroy_buffer(GfxBuffer* b) {
  gfx_forget_buffer(b);
  if (gfx_backend()) gfx_backend()->buffer_destroyed(b);
  free(b->data);
}

// Hands out a pointer straight into the in-memory bytes, one lock at a time. A size of 0 means to
// the end: on a 100-byte buffer, offset 40 with size 0 locks 60 bytes, and offset 40 with size 70
// fails. An offset equal to the size gives an empty lock.
static void* lock_buffer(GfxBuffer* b, uint32_t offset, uint32_t size, PlatLockMode mode) {
  if (!b || b->locked || offset > b->size) return nullptr;
  if (size == 0) size = b->size - offset;
  // Compared against the remaining bytes rather than as offset + size, so the sum cannot wrap
  // around 32 bits; offset <= size was checked above.
  if (size > b->size - offset) return nullptr;
  b->locked = true;
  b->lock_offset = offset;
  b->lock_size = size;
  b->lock_mode = mode;
  // last_lock survives the unlock, so plat_vertex_buffer_last_lock reports the mode of the most
  // recent lock.
  b->last_lock = mode;
  return b->data + offset;
}

// What was written is sent to the device before the next draw that reads it.
static void unlock_buffer(GfxBuffer* b) {
  if (!b || !b->locked) return;
  b->locked = false;
  // Read-only and empty locks wrote nothing, so the dirty range stays as it was.
  if (b->lock_mode == PLAT_LOCK_READ_ONLY || b->lock_size == 0) return;
  uint32_t lo = b->lock_offset, hi = b->lock_offset + b->lock_size;
  // The range grows to cover every write since the last draw, including the bytes in between: with
  // 10..20 dirty, a lock of 50..60 leaves 10..60 dirty.
  if (b->dirty_lo >= b->dirty_hi) {
    b->dirty_lo = lo;
    b->dirty_hi = hi;
  } else {
    if (lo < b->dirty_lo) b->dirty_lo = lo;
    if (hi > b->dirty_hi) b->dirty_hi = hi;
  }
}

PlatVertexBuffer* plat_create_vertex_buffer(uint32_t bytes, PlatBufferUsage usage) {
  // Buffers are made only while a device is ready, because the backend is told of each one.
  if (!plat_gfx_device_ready()) return nullptr;
  PlatVertexBuffer* vb = new (std::nothrow) PlatVertexBuffer;
  if (!vb) return nullptr;
  if (!init_buffer(&vb->b, bytes, usage, false)) {
    delete vb;
    return nullptr;
  }
  return vb;
}

void* plat_lock_vertex_buffer(PlatVertexBuffer* vb, uint32_t offset, uint32_t size, PlatLockMode mode) {
  return vb ? lock_buffer(&vb->b, offset, size, mode) : nullptr;
}
void plat_unlock_vertex_buffer(PlatVertexBuffer* vb) {
  if (vb) unlock_buffer(&vb->b);
}
void plat_release_vertex_buffer(PlatVertexBuffer* vb) {
  if (!vb) return;
  destroy_buffer(&vb->b);
  delete vb;
}
uint32_t plat_vertex_buffer_size(const PlatVertexBuffer* vb) { return vb ? vb->b.size : 0; }
PlatLockMode plat_vertex_buffer_last_lock(const PlatVertexBuffer* vb) {
  return vb ? vb->b.last_lock : PLAT_LOCK_NORMAL;
}

PlatIndexBuffer* plat_create_index_buffer(uint32_t bytes, PlatBufferUsage usage) {
  if (!plat_gfx_device_ready()) return nullptr;
  PlatIndexBuffer* ib = new (std::nothrow) PlatIndexBuffer;
  if (!ib) return nullptr;
  if (!init_buffer(&ib->b, bytes, usage, true)) {
    delete ib;
    return nullptr;
  }
  return ib;
}

void* plat_lock_index_buffer(PlatIndexBuffer* ib, uint32_t offset, uint32_t size, PlatLockMode mode) {
  return ib ? lock_buffer(&ib->b, offset, size, mode) : nullptr;
}
void plat_unlock_index_buffer(PlatIndexBuffer* ib) {
  if (ib) unlock_buffer(&ib->b);
}
void plat_release_index_buffer(PlatIndexBuffer* ib) {
  if (!ib) return;
  destroy_buffer(&ib->b);
  delete ib;
}
uint32_t plat_index_buffer_size(const PlatIndexBuffer* ib) { return ib ? ib->b.size : 0; }

// ---------------------------------------------------------------------------
// Textures

static int32_t full_chain(int32_t width, int32_t height) {
  int32_t n = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    n++;
  }
  return n;
}

// The first pass totals the bytes of every level so that one calloc holds all faces. The second
// pass points each level into that block.
static PlatTexture* make_texture(int32_t width, int32_t height, int32_t levels, PlatFormat format, bool cube) {
  if (!plat_gfx_device_ready() || !format_known(format)) return nullptr;
  if (width < 1 || height < 1 || width > PlatMaxTextureSize || height > PlatMaxTextureSize) return nullptr;
  // A chain longer than halving allows is refused; a shorter one is accepted.
  if (levels < 1 || levels > full_chain(width, height)) return nullptr;
  int32_t faces = cube ? 6 : 1;

  // Summed in 64 bits, so the total of all levels times the faces cannot wrap before it is
  // allocated.
  uint64_t total = 0;
  for (int32_t m = 0, w = width, h = height; m < levels; m++) {
    int32_t pitch, rows;
    gfx_level_layout(format, w, h, &pitch, &rows);
    total += uint64_t(pitch) * uint64_t(rows);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  total *= uint64_t(faces);

  PlatTexture* t = new (std::nothrow) PlatTexture;
  if (!t) return nullptr;
  memset(t, 0, sizeof *t);
  t->levels = new (std::nothrow) GfxLevel[size_t(faces) * size_t(levels)];
  t->storage = static_cast<uint8_t*>(calloc(size_t(total), 1));
  if (!t->levels || !t->storage) {
    delete[] t->levels;
    free(t->storage);
    delete t;
    return nullptr;
  }
  t->format = format;
  t->cube = cube;
  t->faces = faces;
  t->level_count = levels;
  // The creator holds the single reference, and plat_texture_release frees the texture when the
  // count reaches zero.
  t->refs = 1;
  uint8_t* p = t->storage;
  for (int32_t f = 0; f < faces; f++) {
    for (int32_t m = 0, w = width, h = height; m < levels; m++) {
      // Face-major: level m of face f sits at f * levels + m, as in gfx_texture_level. The storage
      // runs in the same order, with face 0's whole chain before face 1's.
      GfxLevel& l = t->levels[f * levels + m];
      memset(&l, 0, sizeof l);
      l.width = w;
      l.height = h;
      gfx_level_layout(format, w, h, &l.pitch, &l.rows);
      l.size = uint32_t(l.pitch) * uint32_t(l.rows);
      l.bits = p;
      p += l.size;
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  // On a backend refusal everything made here is freed. The texture was never bound, so nothing
  // needs forgetting.
  if (!gfx_backend()->texture_created(t)) {
    delete[] t->levels;
    free(t->storage);
    delete t;
    return nullptr;
  }
  return t;
}

PlatTexture* plat_create_texture(int32_t width, int32_t height, int32_t levels, PlatFormat format) {
  return make_texture(width, height, levels, format, false);
}

PlatTexture* plat_create_cube_texture(int32_t edge, int32_t levels, PlatFormat format) {
  return make_texture(edge, edge, levels, format, true);
}

void plat_texture_add_ref(PlatTexture* t) {
  if (t) t->refs++;
}

void plat_texture_release(PlatTexture* t) {
  // Each add_ref needs a matching release; the records and storage go only when the count reaches
  // zero.
  if (!t || --t->refs > 0) return;
  gfx_forget_texture(t);
  if (gfx_backend()) gfx_backend()->texture_destroyed(t);
  delete[] t->levels;
  free(t->storage);
  delete t;
}

int32_t plat_texture_ref_count(const PlatTexture* t) { return t ? t->refs : 0; }
bool plat_texture_is_cube(const PlatTexture* t) { return t && t->cube; }
// A null texture reports A8R8G8B8.
PlatFormat plat_texture_format(const PlatTexture* t) { return t ? t->format : PLAT_FORMAT_A8R8G8B8; }
int32_t plat_texture_level_count(const PlatTexture* t) { return t ? t->level_count : 0; }

GfxLevel* gfx_texture_level(PlatTexture* t, int32_t face, int32_t level) {
  if (!t || face < 0 || face >= t->faces || level < 0 || level >= t->level_count) return nullptr;
  return &t->levels[face * t->level_count + level];
}

// Sizes are read from face 0; every face of a cube is made with the same sizes.
bool plat_texture_level_size(const PlatTexture* t, int32_t level, int32_t* width, int32_t* height) {
  const GfxLevel* l = gfx_texture_level(const_cast<PlatTexture*>(t), 0, level);
  if (!l) return false;
  if (width) *width = l->width;
  if (height) *height = l->height;
  return true;
}

// Each level has its own lock. The caller gets the level's bytes directly, with its pitch and rows
// from the layout.
bool plat_lock_texture(PlatTexture* t, int32_t face, int32_t level, PlatLockMode mode, PlatLockedLevel* out) {
  GfxLevel* l = gfx_texture_level(t, face, level);
  if (!l || l->locked || !out) return false;
  l->locked = true;
  l->lock_mode = mode;
  out->bits = l->bits;
  out->pitch = l->pitch;
  out->rows = l->rows;
  out->size = l->size;
  return true;
}

void plat_unlock_texture(PlatTexture* t, int32_t face, int32_t level) {
  GfxLevel* l = gfx_texture_level(t, face, level);
  if (!l || !l->locked) return;
  l->locked = false;
  // Only a lock that may have written counts as an upload and makes the backend send the level
  // again.
  if (l->lock_mode == PLAT_LOCK_READ_ONLY) return;
  gfx_count_texture_upload();
  gfx_backend()->texture_level_unlocked(t, face, level);
}
