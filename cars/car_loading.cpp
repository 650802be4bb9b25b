// Making the cars of a session: a car's assets from its folder, a fresh car
// slot from a catalogue entry, and putting a car on the road at a standstill.
#include <cstdio>
#include <cstring>

#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "cars/car_setup.h"
#include "common/services.h"
#include "common/vecmath.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "platform/plat_files.h"
#include "sound/sound_files.h"
#include "vehicle/car_state.h"

void load_car_assets(CarState* car) {
  const CarSpec* s = car->spec;
  debug_printf("Loading car: \"%s\"\n", s->Name);
  char textures[64];
  snprintf(textures, sizeof textures, "Autos\\%s\\Textures", s->Name);

  char path[64];
  snprintf(path, sizeof path, "Autos\\%s\\%s.mox", s->Name, s->Name);
  car->body_mesh = load_mesh_or_warn(path, textures);
  // Wheels in wheel order: front-left, front-right, rear-left, rear-right.
  const char* const wheel_suffix[4] = {"vl", "vr", "hl", "hr"};
  char folder[64], file[64];
  snprintf(folder, sizeof folder, "Autos\\%s", s->Name);
  for (int w = 0; w < 4; w++) {
    snprintf(path, sizeof path, "Autos\\%s\\%s_%s.mox", s->Name, s->RadModell, wheel_suffix[w]);
    // The wheel model's name comes from the car file: one that leaves the
    // working directory is a missing mesh.
    snprintf(file, sizeof file, "%s_%s.mox", s->RadModell, wheel_suffix[w]);
    if (plat_data_name_inside(folder, file)) {
      car->wheel_mesh[w] = load_mesh_or_warn(path, textures);
    } else {
      debug_printf("Loading Object \"%s\" failed !\n", path);
      car->wheel_mesh[w] = -1;
    }
  }

  // The shadow texture is kept without block compression.
  car->shadow_tex = load_texture_or_warn("shdw.tga", textures, false, nullptr);

  // Engine sound: the four-sample set "Autos\<car>\SndMix\", else the single
  // looping file "Autos\<car>\motor.wav"; -1 when neither loads.
  snprintf(path, sizeof path, "Autos\\%s\\SndMix\\", s->Name);
  car->engine_set = 1;
  car->engine_sound = load_sound(path, SOUND_ENGINE_SET);
  if (car->engine_sound == -1) {
    snprintf(path, sizeof path, "Autos\\%s\\motor.wav", s->Name);
    car->engine_sound = load_sound(path, SOUND_LOOPING);
    car->engine_set = 0;
  }
}

void init_car_state(CarState* car, CarSpec* spec, int32_t slot) {
  memset(car, 0, sizeof *car);
  car->spec = spec;
  car->body_mesh = -1;
  for (int32_t& m : car->wheel_mesh) m = -1;
  car->engine_sound = -1;

  car->slot = slot;
  for (int32_t& v : car->skid_voice) v = -1;
  mat3_identity(car->orient);
  car->scale = 1.0f;
  car->flags = 0;
  car->gear = 1;
  car->gear_count = int16_t(spec->GangZahl);
  car->rpm = 1000.0f;
  car->rpm_limit = spec->DrehzahlMax;
  for (float& load : car->wheel_load) load = 1.0f;
  car->grip_min = 1.0f;
}

bool create_car(int32_t slot, CarSpec* spec) {
  CarState* car = &Cars[slot];
  init_car_state(car, spec, slot);
  load_car_assets(car);
  apply_car_spec(car);
  return true;
}

void place_car(CarState* car, float x, float y, float z, const float orient[9], int32_t track_point) {
  car->pos[0] = car->prev_pos[0] = x;
  car->pos[1] = car->prev_pos[1] = y;
  car->pos[2] = car->prev_pos[2] = z;
  for (int k = 0; k < 9; k++) car->orient[k] = orient[k];

  // The chase camera starts one unit behind the car along its forward axis.
  car->chase_anchor[0] = x - orient[2];
  car->chase_anchor[1] = y - orient[5];
  car->chase_anchor[2] = z - orient[8];

  car->track.index = track_point;
  locate_on_track(&car->track, x, y, z);

  car->TargetLateral = car->LateralAim = car->track.lateral;
  car->pilot_track = car->track;
  car->StallTimer = 0.0f;
  car->Checkpoint = car->slot == 0 ? 0.0f : car->track.track_dist;

  for (int k = 0; k < 3; k++) car->vel[k] = car->ang_vel[k] = 0.0f;
  car->clutch = 0.0f;
  car->steer_target = 0.0f;
  car->throttle = 0.0f;
  car->brake_glow = 0.0f;
  car->gear = 1;
  car->rpm = 1000.0f;
  car->brake = 1.0f;
  for (float& spin : car->wheel_spin) spin = 0.0f;
  car->HoldTimer = 2.0f;
}
