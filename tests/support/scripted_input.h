// A window with the program's window procedure and the controllers on the
// headless backend with the virtual clock, driven by an input script given as
// text; torn down again.
#pragma once
#include "input/controllers.h"
#include "input/window_messages.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"

#include <string>

struct ScriptedInput {
  bool loaded = false;
  PlatWindow window = nullptr;
  std::string error;

  // pedal_on_slider: set up as drivetest_slider instead of drivetest.
  explicit ScriptedInput(const char* script, PlatBackend backend = PLAT_BACKEND_HEADLESS, bool pedal_on_slider = false) {
    plat_set_backend(backend);
    plat_clock_set_virtual(true);
    char text[512] = "";
    loaded = plat_script_load_text(script, "test", text, sizeof text);
    error = text;
    plat_window_register_class("QorxMorvaneWndClass", main_window_proc);  // fails harmlessly when registered
    window = plat_window_create("QorxMorvaneWndClass", "Qorx_Morvane", 0, 0, 800, 600);
    plat_window_show(window);
    while (pump_one_message()) {
    }
    init_controllers(pedal_on_slider);
  }
  ~ScriptedInput() {
    release_controllers();
    plat_window_destroy(window);
    window = nullptr;
    plat_script_unload();
    plat_clock_set_virtual(false);
    plat_set_backend(PLAT_BACKEND_SDL);
  }
  // One frame's poll with the given frame time.
  void poll(float frame_time) { poll_controllers(frame_time); }
};
