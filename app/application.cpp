// Entry sequence, window procedure, message pump and the start-up / shut-down
// order of the subsystems.
#include "app/application.h"

#include "app/services.h"
#include "app/session.h"
#include "cars/car_catalogue.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "sound/mixer.h"

#include <cstdio>

PlatWindow MainWindow = nullptr;
int32_t LastKey = 0;
uint8_t LastChar = 0;
uint8_t KeyEvent = 0;

static const char WindowClassName[] = "QorxMorvaneWndClass";
static const char WindowTitle[] = "Qorx_Morvane";
static const int WindowWidth = 800, WindowHeight = 600;
// Windows colour value 0x00BBGGRR: red 64, green 32, blue 32.
static const uint32_t BackgroundColour = 0x202040;

intptr_t main_window_proc(PlatWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case PLAT_WM_PAINT:
      plat_window_paint_fill(window, BackgroundColour);
      return plat_window_default_proc(window, message, wparam, lparam);
    case PLAT_WM_CLOSE:
      // The window cannot be closed from outside; only the end of the drive ends the program.
      return 0;
    case PLAT_WM_KEYDOWN:
      LastKey = int32_t(int8_t(uint8_t(wparam)));
      KeyEvent = 1;
      return plat_window_default_proc(window, message, wparam, lparam);
    case PLAT_WM_CHAR:
      LastChar = uint8_t(wparam);
      KeyEvent = 1;
      return plat_window_default_proc(window, message, wparam, lparam);
    default:
      return plat_window_default_proc(window, message, wparam, lparam);
  }
}

// Characters arrive as messages of their own from the platform's text input,
// so there is no key translation step between fetching and dispatching.
bool pump_one_message() {
  if (!plat_window_peek_message()) return false;
  PlatMessage msg;
  plat_window_get_message(&msg);
  plat_window_dispatch_message(&msg);
  return true;
}

void start_requested_session() {
  SessionRequest request = {};
  snprintf(request.ScenarioName, sizeof request.ScenarioName, "%s", "Vexar");
  snprintf(request.CarName, sizeof request.CarName, "%s", "kzl");
  request.TrackNumber = 0;
  run_session(request);
}

// Each "memory usage" below is one report_memory_usage line.
void run_application() {
  report_memory_totals();

  // The graphics device; when it fails, nothing else is started or released.
  if (!init_graphics()) return;

  debug_print("DirectSound...\n");
  // Without sound the drive runs silent.
  sound_init();
  report_memory_usage();

  debug_print("Controller...\n");
  init_controllers();
  report_memory_usage();

  scan_cars();
  if (CarCatalogueCount > 0) start_requested_session();

  debug_print("Exiting...\n");
  report_memory_usage();
  release_controllers();
  sound_release();
  release_graphics();
  report_memory_usage();
}

// COM and the 1 ms timer resolution of the original platform have no
// counterpart here: the tick is always in milliseconds.
int run_program() {
  plat_window_register_class(WindowClassName, main_window_proc);
  MainWindow = plat_window_create(WindowClassName, WindowTitle, 0, 0, WindowWidth, WindowHeight);
  plat_window_show(MainWindow);
  plat_window_show_cursor(false);
  while (pump_one_message()) {
  }
  run_application();
  plat_window_destroy(MainWindow);
  MainWindow = nullptr;
  return 0;
}
