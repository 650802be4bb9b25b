// cartest [CAR]: test drives of one car of the working directory's catalogue
// (default the first) on a flat test ground, with the real physics step in
// frames of 10 ms (or --frame-ms), printing the figures researchers tune car
// files by.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/session_cars.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "platform/plat_backend.h"
#include "platform/plat_files.h"
#include "tools/cartest/car_runs.h"
#include "tools/worldgen/output.h"
#include "tools/worldgen/test_ground.h"
#include "vehicle/car_state.h"

// Side of the test ground, m: room for the top-speed run.
static const double GroundSize = 10000.0;
// Start of every run, world units: near the southern edge, heading north (+z).
static const float StartX = 0.0f;
static const float StartZ = -47000.0f;

// Prints the help to standard error and returns 2, which main returns as the exit status for every
// bad argument.
static int usage() {
  std::fprintf(stderr,
               "usage: cartest [--frame-ms N] [CAR]\n"
               "Runs test drives of car CAR (a folder under Autos; default the first car of the\n"
               "catalogue) on a flat test ground and prints its figures. Run it in a working\n"
               "directory of the simulator. --frame-ms N: the inputs change and the physics\n"
               "steps as in frames of N ms (1 ... 1000; default 10).\n");
  return 2;
}

// Negative figures are the -1 markers of CarFigures and are printed as words rather than numbers.
static void print_figures(const CarSpec* spec, const CarFigures& f) {
  std::printf("Car: %s \"%s\"\n", spec->Name, spec->Title);
  if (f.zero_to_100_s >= 0.0f) std::printf("0-100 km/h: %.2f s\n", double(f.zero_to_100_s));
  else std::printf("0-100 km/h: not reached\n");
  std::printf("Top speed: %.1f km/h\n", double(f.top_speed_kmh));
  if (f.braking_100_m >= 0.0f) std::printf("Braking 100-0 km/h: %.1f m\n", double(f.braking_100_m));
  else std::printf("Braking 100-0 km/h: not measured\n");
  std::printf("Skid pad %.0f m: %.3f g at %.1f km/h\n", double(SkidPadRadius), double(f.skid_pad_g),
              double(f.skid_pad_speed_kmh));
  std::printf("At rest after 10 s without input: %.2f km/h\n", double(f.rest_speed_kmh));
  std::printf("Gear changes under full throttle:");
  if (f.shifts.empty()) std::printf(" none");
  // Every shift after the first is prefixed with a comma, so two shifts print as " 1-2 at 41.0
  // km/h, 2-3 at 72.5 km/h".
  for (size_t k = 0; k < f.shifts.size(); k++)
    std::printf("%s %d-%d at %.1f km/h", k ? "," : "", f.shifts[k].from, f.shifts[k].to, double(f.shifts[k].speed_kmh));
  std::printf("\n");
}

int main(int argc, char** argv) {
  float frame_s = CarRunStep;
  const char* car_name = nullptr;
  // Only one positional argument, the car name, is allowed. Any other argument that starts with
  // '-', is empty, or repeats a name ends in usage. A trailing "--frame-ms" with no value fails
  // the same way.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--frame-ms") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long ms = std::strtol(argv[++i], &end, 10);
      // An empty value, trailing characters or a value outside 1 ... 1000 are rejected. For
      // example, "20" becomes a frame of 0.02 s, while "20ms" is refused.
      if (*argv[i] == '\0' || *end != '\0' || ms < 1 || ms > 1000) return usage();
      frame_s = float(ms) * 0.001f;
    } else if (argv[i][0] == '-' || argv[i][0] == '\0' || car_name) {
      return usage();
    } else {
      car_name = argv[i];
    }
  }

  // The headless backend must be chosen before init_graphics, so that the graphics device is set
  // up in memory.
  plat_set_backend(PLAT_BACKEND_HEADLESS);
  if (!init_graphics(800, 600)) {
    std::fprintf(stderr, "cartest: the memory graphics device could not be set up\n");
    return 1;
  }
  // The catalogue is scanned while the working directory is still the simulator's, before the
  // switch to the temporary folder.
  scan_cars();
  if (CarCatalogueCount == 0) {
    std::fprintf(stderr, "cartest: no car under Autos in this working directory\n");
    release_graphics();
    return 1;
  }
  int32_t index = 0;
  if (car_name) {
    index = -1;
    // Names are compared case-insensitively, and the loop does not stop early, so of two equal
    // names the later one is taken.
    for (int32_t i = 0; i < CarCatalogueCount; i++)
      if (strcasecmp(CarCatalogueList[i]->Name, car_name) == 0) index = i;
    if (index < 0) {
      std::fprintf(stderr, "cartest: no car \"%s\" in the catalogue\n", car_name);
      release_graphics();
      return 1;
    }
  }
  // The session holds exactly one car, in slot 0, and run_car_tests drives copies of Cars[0] as
  // created.
  CarCount = 1;
  create_car(0, CarCatalogueList[index]);

  // The test ground lives in a temporary folder that is the working directory
  // while it is loaded and driven on.
  const std::string dir = plat_make_temp_folder("cartest_");
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  int status = 1;
  // The comma expression changes into the folder and then tests the error of that change.
  if (!dir.empty() && !ec && (std::filesystem::current_path(dir, ec), !ec)) {
    worldgen::WorldOutput out;
    if (worldgen::out_open(&out, dir.c_str()) && worldgen::write_test_ground(&out, "CarTest", GroundSize) &&
        load_scenario("CarTest", 0)) {
      const CarFigures f = run_car_tests(Cars[0], StartX, StartZ, frame_s);
      print_figures(Cars[0].spec, f);
      status = 0;
    } else {
      std::fprintf(stderr, "cartest: the test ground could not be made: %s\n", out.error.c_str());
    }
    // The scenario is released even when loading failed, before the directory is switched back.
    release_scenario();
    // The old working directory is restored before the folder is removed. If it cannot be
    // restored, the exit status is 1 even though the figures were printed.
    std::filesystem::current_path(cwd, ec);
    if (ec) status = 1;
  } else {
    std::fprintf(stderr, "cartest: no temporary folder for the test ground\n");
  }
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  // Cars are released before the graphics device, the reverse of their setup order.
  release_session_cars();
  release_graphics();
  return status;
}
