// Entry sequence and the start-up / shut-down order of the subsystems.
#include "app/application.h"

#include "app/config.h"
#include "app/drive_log.h"
#include "app/session.h"
#include "cars/car_catalogue.h"
#include "common/services.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "input/window_messages.h"
#include "sound/mixer.h"

#include <cstdio>

PlatWindow MainWindow = nullptr;
char ScenarioOverride[64] = "";
bool ScenarioLoadFailed = false;

static const char WindowClassName[] = "QorxMorvaneWndClass";
static const char WindowTitle[] = "Qorx_Morvane";
static const int WindowWidth = 800, WindowHeight = 600;

SessionRequest default_session_request() {
  SessionRequest request = {};
  if (ScenarioOverride[0])
    snprintf(request.ScenarioName, sizeof request.ScenarioName, "%s", ScenarioOverride);
  else
    read_scenario_setting(request.ScenarioName, int(sizeof request.ScenarioName));
  snprintf(request.CarName, sizeof request.CarName, "%s", "kzl");
  request.TrackNumber = 0;
  return request;
}

void start_requested_session() { run_session(default_session_request()); }

// Each "memory usage" below is one report_memory_usage line.
bool run_application(bool pedal_on_slider) {
  report_memory_totals();

  // The graphics device; when it fails, nothing else is started or released.
  int32_t xres = 800, yres = 600;
  read_resolution_settings(&xres, &yres);
  set_requested_samples(read_multisample_setting());
  if (!init_graphics(xres, yres)) return false;

  debug_print("DirectSound...\n");
  // Without sound the drive runs silent.
  sound_init();
  report_memory_usage();

  debug_print("Controller...\n");
  init_controllers(pedal_on_slider);
  report_memory_usage();

  scan_cars();
  if (CarCatalogueCount > 0) start_requested_session();

  debug_print("Exiting...\n");
  report_memory_usage();
  release_controllers();
  sound_release();
  release_graphics();
  report_memory_usage();
  return true;
}

// COM and the 1 ms timer resolution of the original platform have no
// counterpart here: the tick is always in milliseconds.
int run_program(bool pedal_on_slider) {
  plat_window_register_class(WindowClassName, main_window_proc);
  MainWindow = plat_window_create(WindowClassName, WindowTitle, 0, 0, WindowWidth, WindowHeight);
  plat_window_show(MainWindow);
  plat_window_show_cursor(false);
  while (pump_one_message()) {
  }
  bool started = run_application(pedal_on_slider);
  plat_window_destroy(MainWindow);
  MainWindow = nullptr;
  // A program that could not open its graphics device did not run, and a
  // drive whose scenario could not be loaded or whose log file could not be
  // written was not recorded: a batch job must take none of them for a
  // finished drive.
  if (!started || ScenarioLoadFailed) return 1;
  return LogFileFailed ? 3 : 0;
}
