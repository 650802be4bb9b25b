// The program's window and controllers on the headless backend with the
// virtual clock, driven by an input script given as text; torn down again.
#pragma once
#include "app/application.h"
#include "app/session.h"
#include "input/controllers.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"

#include <string>

struct ScriptedInput {
  bool loaded = false;
  std::string error;

  explicit ScriptedInput(const char* script, PlatBackend backend = PLAT_BACKEND_HEADLESS) {
    plat_set_backend(backend);
    plat_clock_set_virtual(true);
    char text[512] = "";
    loaded = plat_script_load_text(script, "test", text, sizeof text);
    error = text;
    plat_window_register_class("QorxMorvaneWndClass", main_window_proc);  // fails harmlessly when registered
    MainWindow = plat_window_create("QorxMorvaneWndClass", "Qorx_Morvane", 0, 0, 800, 600);
    plat_window_show(MainWindow);
    while (pump_one_message()) {
    }
    init_controllers();
  }
  ~ScriptedInput() {
    release_controllers();
    plat_window_destroy(MainWindow);
    MainWindow = nullptr;
    plat_script_unload();
    plat_clock_set_virtual(false);
    plat_set_backend(PLAT_BACKEND_SDL);
    PedalOnSlider = false;
    FixedFrameMs = 0;
    Running = false;
  }
  // One frame's poll with the given frame time.
  void poll(float frame_time) {
    FrameTime = frame_time;
    poll_controllers();
  }
};
