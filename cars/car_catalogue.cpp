// The car catalogue: one parameter set per car folder under "Autos".
#include "cars/car_catalogue.h"

#include <cstring>

#include "common/services.h"
#include "platform/plat_files.h"

CarSpec CarCatalogue[MaxCatalogueCars];
int32_t CarCatalogueCount;
CarSpec* CarCatalogueList[MaxCatalogueCars];

// The folder name is also the name of the car's file and of its parameter
// set's Name field (11 characters at most); longer names are skipped, since
// the car could not be found again under its cut name.
static const size_t MaxCarNameLength = sizeof(CarSpec::Name) - 1;

// A name holding a path separator ('\' is an ordinary character in names
// here) would lead every path built from it out of the car's folder.
static bool scan_entry(const char* name, bool is_folder, void*) {
  if (!is_folder || name[0] == '.' || strlen(name) > MaxCarNameLength) return true;
  if (strchr(name, '\\') || strchr(name, '/')) return true;
  CarSpec* spec = &CarCatalogue[CarCatalogueCount];
  if (!read_car_spec(name, spec)) return true;  // skipped; the slot is reused by the next folder
  debug_printf(" Found: \"%s\"\n", name);
  CarCatalogueList[CarCatalogueCount] = spec;
  CarCatalogueCount++;
  return CarCatalogueCount < MaxCatalogueCars;
}

void scan_cars() {
  CarCatalogueCount = 0;
  debug_print("Scanning Autos:\n");
  plat_list_folder("Autos", scan_entry, nullptr);
}
