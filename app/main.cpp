// Program entry of drivetest and drivetest_slider: our options, then the
// program's own start-up sequence. DT_PEDAL_ON_SLIDER (set per program by the
// build) chooses the controller axis of the combined pedal.
#include "app/application.h"
#include "app/list_signs.h"
#include "app/options.h"
#include "app/session.h"
#include "platform/plat_audio.h"
#include "input/list_controllers.h"
#include "platform/plat_backend.h"
#include "platform/plat_os.h"
#include "platform/plat_perf.h"
#include "platform/plat_script.h"
#include "platform/plat_window.h"

#include <cstdio>

int main(int argc, char** argv) {
  ProgramOptions options;
  bool help = false;
  char error[512];
  if (!parse_program_options(argc, argv, &options, &help, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n%s", argv[0], error, program_usage());
    return 2;
  }
  if (help) {
    fputs(program_usage(), stdout);
    return 0;
  }

  if (options.scenario) snprintf(ScenarioOverride, sizeof ScenarioOverride, "%s", options.scenario);
  if (options.list_signs) return list_signs(stdout);
  plat_tune_allocator();
  plat_set_backend(options.headless ? PLAT_BACKEND_HEADLESS : PLAT_BACKEND_SDL);
  plat_window_set_windowed(options.windowed);
  plat_audio_set_capture_file(options.audio_out);
  if (options.fixed_frame_ms) {
    plat_clock_set_virtual(true);
    FixedFrameMs = options.fixed_frame_ms;
  }
  // After the clock choice: script times in ms count from here.
  if (options.script && !plat_script_load(options.script, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", argv[0], error);
    return 2;
  }
  // The one difference between the two programs: where the combined pedal is.
  const bool pedal_on_slider = DT_PEDAL_ON_SLIDER != 0;
  if (options.list_controllers) return list_controllers(pedal_on_slider);
  // A recorded drive brings its frame durations: they run on the virtual
  // clock, and the script is read again so its ms times count on that clock.
  if (options.script && plat_script_has_frame_times() && !plat_clock_is_virtual()) {
    plat_clock_set_virtual(true);
    plat_script_load(options.script, error, sizeof error);
  }
  char warning[512];
  if (!check_headless_end(options, options.script && plat_script_presses_escape(), error, sizeof error, warning,
                          sizeof warning)) {
    fprintf(stderr, "%s: %s\n", argv[0], error);
    return 2;
  }
  if (warning[0]) fprintf(stderr, "%s: %s\n", argv[0], warning);
  if (options.record_script && !plat_script_record_start(options.record_script, error, sizeof error)) {
    fprintf(stderr, "%s: %s\n", argv[0], error);
    return 2;
  }
  FrameLimit = options.frames;
  ForceFeedbackLogPath = options.ffb_log;
  // From here on Ctrl+C and a terminate request end the drive cleanly.
  plat_catch_stop_signals();
  int status = run_program(pedal_on_slider);
  plat_script_record_stop();
  return status;
}
