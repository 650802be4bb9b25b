// The tables of the .qad file: the header, the ground tables (read by
// track/ground), the placed objects and the scenario textures, each checked
// against the tables it addresses before anything reads it.
#include "graphics/scenario_world.h"
#include "graphics/scenario_load.h"
#include "graphics/scenario_tables.h"
#include "graphics/texture.h"
#include "common/services.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const int QadHeaderSize = 48;
static const int NameSize = 32;
static const int PlacedRecordSize = 100;
static const int TextureSurfaceSize = ScenarioTextureLimit * 2;

bool read_qad_header(BinaryReader* r, QadHeader* h) {
  uint8_t b[QadHeaderSize];
  if (!reader_read(r, b, sizeof b)) return false;
  h->cols = get_i32(b + 8);
  h->rows = get_i32(b + 12);
  h->cells = get_i32(b + 16);
  h->quads = get_i32(b + 20);
  h->textures = get_i32(b + 24);
  h->object_type_total = get_i32(b + 28);
  h->normals = get_i32(b + 32);
  h->placed_object_total = get_i32(b + 40);
  h->surface_types = get_i32(b + 44);

  // The grid must address only existing cells.
  if (h->cols < 1 || h->rows < 1 || h->cells > CellLimit || int64_t(h->cols) * h->rows > h->cells) return false;
  if (h->quads < 0 || h->quads > QuadLimit) return false;
  if (h->textures < 0 || h->textures > ScenarioTextureLimit) return false;
  if (h->object_type_total < 0 || h->object_type_total > ObjectTypeLimit) return false;
  if (h->normals < 0 || h->placed_object_total < 0) return false;
  if (h->surface_types < 0 || h->surface_types > SurfaceTypeLimit) return false;

  // All sections must be in the file: no table is allocated for data that is
  // not there.
  int64_t bytes = int64_t(h->textures) * NameSize + int64_t(h->object_type_total) * (NameSize + 2) +
                  int64_t(h->cells) * CellRecordSize + int64_t(h->quads) * QuadRecordSize +
                  int64_t(h->normals) * NormalRecordSize + int64_t(h->placed_object_total) * PlacedRecordSize;
  if (h->surface_types > 0) bytes += int64_t(h->surface_types) * SurfaceRecordSize + TextureSurfaceSize;
  return reader_holds(r, bytes, 1);
}

static GroundCounts ground_counts(const QadHeader& h) { return GroundCounts{h.cols, h.rows, h.cells, h.quads, h.normals}; }

bool allocate_world_tables(const QadHeader& h) {
  return allocate_ground_tables(ground_counts(h)) && allocate_scenario_tables(h.object_type_total, h.placed_object_total);
}

bool read_names(BinaryReader* r, int32_t count, char (*names)[32]) {
  for (int32_t i = 0; i < count; i++) {
    if (!reader_read(r, names[i], NameSize)) return false;
    names[i][NameSize - 1] = '\0';
  }
  return true;
}

static void decode_placed_object(const uint8_t* b, PlacedObject* o) {
  std::memcpy(o->name, b, NameSize);
  o->name[NameSize - 1] = '\0';
  o->type = get_i16(b + 32);
  get_f32s(b + 36, o->pos, 3);
  o->scale = get_f32(b + 52);
  get_f32s(b + 56, o->orient, 9);
  o->no_object_pass = get_i16(b + 92);
  o->shade = get_i16(b + 94);
  o->track_dist = get_f32(b + 96);
  o->track_index = 0;
  o->track_frac = 0.0f;
}

static bool placed_objects_valid(const QadHeader& h) {
  for (int32_t j = 0; j < h.placed_object_total; j++) {
    if (World.placed_objects[j].type < 0 || World.placed_objects[j].type >= h.object_type_total) return false;
  }
  return true;
}

bool read_world_tables(BinaryReader* r, const QadHeader& h) {
  if (!read_ground_tables(r, ground_counts(h))) return false;
  uint8_t b[PlacedRecordSize];
  for (int32_t j = 0; j < h.placed_object_total; j++) {
    if (!reader_read(r, b, PlacedRecordSize)) return false;
    decode_placed_object(b, &World.placed_objects[j]);
  }
  World.placed_object_count = h.placed_object_total;
  return ground_tables_valid(h.placed_object_total) && placed_objects_valid(h);
}

// A texture that fails to load maps to slot 0; the following ones take the
// next free slots, so slots and numbers in the file differ from there on.
void load_world_textures(const char (*names)[32], int32_t count, int16_t* mapping) {
  for (int32_t i = 0; i < count; i++) World.textures[i] = nullptr;
  for (int32_t i = 0; i < count; i++) {
    char path[256], folder[256], file[40];
    PlatTexture* t = nullptr;
    if (scenario_path(path, "Scenarios\\%s\\Textures\\%s.tga", World.scenario_name, names[i]) &&
        scenario_path(folder, "Scenarios\\%s\\Textures", World.scenario_name)) {
      snprintf(file, sizeof file, "%s.tga", names[i]);
      // A name that leaves the working directory is a missing texture.
      if (plat_data_name_inside(folder, file)) {
        uint32_t colour = Ground.texture_average_colour[World.texture_count];
        t = load_texture_or_warn(path, nullptr, true, &colour);
        set_texture_average_colour(World.texture_count, colour);
      } else {
        debug_printf(" Loading \"%s\" failed !\n", path);
      }
    }
    if (t) {
      mapping[i] = int16_t(World.texture_count);
      World.textures[World.texture_count++] = t;
    } else {
      mapping[i] = 0;
    }
  }
}
