// Reading the ground surface types (grip, dust, tyre marks) and the surface
// type of every texture slot into the tables of track/ground; a scenario
// without surface types gets the one "Default" surface with full grip.
#include "graphics/scenario.h"
#include "graphics/scenario_load.h"
#include "graphics/surfaces.h"

#include <cstring>

static void decode_surface(const uint8_t* b, SurfaceType* s) {
  *s = SurfaceType{};
  std::memcpy(s->name, b, sizeof s->name);
  s->name[sizeof s->name - 1] = '\0';
  s->dust = get_i16(b + 64);
  s->grip_front = get_i16(b + 66);
  s->grip_rear = get_i16(b + 68);
  s->reserved70 = get_i16(b + 70);
  s->reserved72 = get_i16(b + 72);
  s->marks = get_i16(b + 74);
  s->reserved76 = b[76];
  s->no_contact = get_i16(b + 140);
}

bool read_surface_types(BinaryReader* r, int32_t count) {
  if (count == 0) {
    std::memset(texture_surface, 0, sizeof texture_surface);
    SurfaceType& d = surface_types[0];
    d = SurfaceType{};
    std::strcpy(d.name, "Default");
    d.grip_front = 100;
    d.grip_rear = 100;
    d.marks = 1;
    surface_type_count = 1;
    return true;
  }
  uint8_t b[SurfaceRecordSize];
  for (int32_t i = 0; i < count; i++) {
    if (!reader_read(r, b, sizeof b)) return false;
    decode_surface(b, &surface_types[i]);
  }
  surface_type_count = count;
  uint8_t table[ScenarioTextureLimit * 2];
  if (!reader_read(r, table, sizeof table)) return false;
  // Every texture slot names an existing surface type: an entry beyond the
  // surfaces (common for slots a scenario never uses) becomes surface 0.
  for (int t = 0; t < ScenarioTextureLimit; t++) {
    int16_t s = get_i16(table + 2 * t);
    texture_surface[t] = s >= 0 && s < count ? s : int16_t(0);
  }
  return true;
}
