// Choosing and creating the cars of a drive. The other cars come from the
// driver's car class in an order shuffled by the program's one random
// sequence, so a drive's cars follow from the catalogue and the draws before.
#include "app/session_cars.h"

#include "app/config.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "common/random.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"
#include "vehicle/car_state.h"

static char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

static bool same_name(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (lower_ascii(*a) != lower_ascii(*b)) return false;
  return *a == *b;
}

int32_t find_catalogue_car(const char* name) {
  for (int32_t i = 0; i < CarCatalogueCount; i++)
    if (same_name(CarCatalogueList[i]->Name, name)) return i;
  return 0;
}

bool create_session_cars(int32_t driver_index, bool lead_car) {
  if (driver_index < 0 || driver_index >= CarCatalogueCount) return false;
  set_car_count(lead_car ? 2 : 1);

  // Candidates: the catalogue entries of the driver's class, the driver's own included.
  int16_t candidates[MaxCatalogueCars];
  int32_t count = 0;
  const int32_t car_class = CarCatalogueList[driver_index]->Klasse;
  for (int32_t i = 0; i < CarCatalogueCount; i++)
    if (CarCatalogueList[i]->Klasse == car_class) candidates[count++] = int16_t(i);

  if (count > 1) {
    for (int32_t n = 0; n < count; n++) {
      int32_t a, b;
      do {
        a = draw_random() % count;
        b = draw_random() % count;
      } while (a == b);
      int16_t t = candidates[a];
      candidates[a] = candidates[b];
      candidates[b] = t;
    }
  }

  for (int32_t slot = 0; slot < CarCount; slot++) {
    int32_t index = slot == 0 ? driver_index : candidates[(slot - 1) % count];
    if (!create_car(slot, CarCatalogueList[index])) return false;
  }
  return true;
}

void apply_run_settings_to_cars() {
  Cars[0].speed_limit = MaxSpeed;
  Cars[1].ProfileSpeed = LeadTargetSpeed;
  Cars[1].ProfileLateral = LeadTargetLateral;
}

// Only the slots in use: an unused slot's zeroed mesh handles would name mesh 0.
void release_session_cars() {
  for (int32_t slot = 0; slot < CarCount; slot++) {
    CarState& car = Cars[slot];
    release_texture(&car.shadow_tex);
    free_mesh(car.body_mesh);
    car.body_mesh = -1;
    for (int32_t& w : car.wheel_mesh) {
      free_mesh(w);
      w = -1;
    }
  }
  set_car_count(0);
}
