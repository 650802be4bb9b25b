// One drive in its four phases: loading the world, the cars, meshes and
// sounds; the set-up of the run; the main loop with the frame clock; and the
// teardown in reverse order.
#include "app/session.h"

#include "app/autopilot.h"
#include "app/camera.h"
#include "app/car_placement.h"
#include "app/commands.h"
#include "app/config.h"
#include "app/crash_sounds.h"
#include "app/drive_log.h"
#include "app/force_feedback.h"
#include "app/frame.h"
#include "app/session_cars.h"
#include "app/simulation.h"
#include "app/sound_cues.h"
#include "common/services.h"
#include "graphics/mesh.h"
#include "graphics/scenario.h"
#include "graphics/scene.h"
#include "input/controllers.h"
#include "platform/plat_os.h"
#include "platform/plat_perf.h"
#include "platform/plat_script.h"
#include "sound/sound_files.h"
#include "sound/voices.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"
#include "sound/mixer.h"

#include <cstdio>
#include <cstring>

bool Running = false;
bool FirstFrame = true;
int32_t DriverSlot = 0;
int32_t ViewSlot = 0;
int32_t DriverCatalogueIndex = 0;
int32_t CockpitMesh = -1;
int32_t PylonMesh = -1;
int32_t SignMesh = -1;
int32_t WarningSound = -1;
int32_t SkidSound = -1;
int32_t CrashSounds[6] = {-1, -1, -1, -1, -1, -1};

float FrameTime = 0.0f;
uint32_t LastFrameMs = 0;
uint32_t FramesDone = 0;
uint32_t FixedFrameMs = 0;
uint32_t FrameLimit = 0;
const char* ForceFeedbackLogPath = nullptr;

static uint32_t LastTick = 0;         // ms tick at the start of the current frame
static uint32_t PreviousFrameMs = 0;  // ms: duration of the previous frame

// A frame up to a second is simulated in full (in steps of at most 50 ms), so
// the car drives as at any other frame rate. A longer one (the machine stalled)
// is cut to a second: simulating a long stall in one go would let the cars
// cover the distance of seconds between two pictures the driver could react to.
static const double MaxFrameTime = 1.0;  // s

// Frames of this drive whose time step was cut, the longest such step (ms)
// and the drive time the simulation did not run (ms).
static uint32_t CutFrames = 0;
static double LongestCutMs = 0.0;
static double CutAwayMs = 0.0;

static double mean_frame_time(uint32_t d, uint32_t previous) {
  uint32_t sum = d + previous;  // modulo 2^32
  return double(sum) * 0.0005;  // mean of the two durations, ms to s
}

float smoothed_frame_time(uint32_t d, uint32_t previous) {
  double t = mean_frame_time(d, previous);
  if (t > MaxFrameTime) t = MaxFrameTime;
  return float(t);
}

// Notes a frame whose step was cut. The first frame is left out: every car
// is held through it, so its length changes nothing of the drive.
static void note_cut_frame(uint32_t d, uint32_t previous) {
  const double t = mean_frame_time(d, previous);
  if (t <= MaxFrameTime || FramesDone == 0) return;
  CutFrames++;
  if (t * 1000.0 > LongestCutMs) LongestCutMs = t * 1000.0;
  CutAwayMs += (t - MaxFrameTime) * 1000.0;
}

// One line per drive, at its end, when the simulation fell behind the clock.
static void report_cut_frames() {
  if (CutFrames == 0) return;
  debug_printf("Frames up to %.0f ms were cut to %.0f ms: the simulation ran slower than real time "
               "(%u %s, %.1f s not simulated)\n",
               LongestCutMs, MaxFrameTime * 1000.0, CutFrames, CutFrames == 1 ? "frame" : "frames",
               CutAwayMs * 0.001);
}

void run_main_loop() {
  LastTick = plat_tick_ms();
  PreviousFrameMs = 20;
  FramesDone = 0;
  CutFrames = 0;
  LongestCutMs = CutAwayMs = 0.0;
  if (!plat_frame_log_open()) debug_print("Frame-time log: DRIVETEST_FRAME_LOG cannot be written\n");
  while (Running) {
    // A replayed recording gives each frame its recorded duration.
    uint32_t recorded_ms;
    if (plat_script_frame_ms(FramesDone + 1, &recorded_ms)) plat_clock_advance(recorded_ms);
    else if (FixedFrameMs) plat_clock_advance(FixedFrameMs);
    uint32_t now = plat_tick_ms();
    uint32_t d = now - LastTick;
    plat_script_record_frame_ms(d);
    LastTick = now;
    FrameTime = smoothed_frame_time(d, PreviousFrameMs);
    note_cut_frame(d, PreviousFrameMs);
    PreviousFrameMs = d;
    LastFrameMs = d;

    advance_drive_log_clock(d);

    clear_scene_counters();

    poll_controllers(FrameTime);

    // Escape held (not only newly pressed) ends the drive after this frame.
    if (Controller.KeyFlags & KEY_FLAG_ESCAPE) Running = false;
    // So does a stop signal (Ctrl+C, a terminate request): the frame, its log
    // line and the teardown complete as after Escape.
    if (int signal_number = plat_stop_signal(); signal_number != 0 && Running) {
      debug_printf("Stop signal %i (%s): the drive ends after this frame\n", signal_number,
                   plat_signal_name(signal_number));
      Running = false;
    }
    // The frame limit acts as Escape at the poll of the last frame.
    if (FrameLimit && uint64_t(FramesDone) + 1 >= FrameLimit) Running = false;

    run_frame();
    // An open road ends: the frame in which the driver's car passed its end
    // is complete and logged; the drive ends as after Escape, before the car
    // leaves the world.
    if (Running && DriverSlot < CarCount && past_end_of_road(Cars[DriverSlot].track)) {
      debug_printf("End of the road at %.2f m: the drive ends\n", double(TrackLength) * 0.1);
      Running = false;
    }
    FramesDone++;
    plat_frame_log_frame(SceneStatistics.triangles);
  }
  plat_frame_log_close();
  report_cut_frames();
}

// The world, the cars of the drive, the shared meshes and sounds, in their
// order. False when the drive cannot start: a world that failed to load is
// released again; a car that could not be created ends the drive at once.
static bool load_session(const SessionRequest& request) {
  // The world; on failure its partial resources go and the drive ends.
  ScenarioLoadFailed = false;
  if (!load_scenario(request.ScenarioName, request.TrackNumber)) {
    release_scenario();
    ScenarioLoadFailed = true;
    return false;
  }

  // No tyre marks or particles of an earlier drive.
  clear_effects();

  // The driver's car, then the lead car and start gap.
  DriverCatalogueIndex = find_catalogue_car(request.CarName);
  read_session_settings();

  debug_print("Loading Cockpit...\n");
  CockpitMesh = load_mesh_or_warn("stdstuff\\cpit\\cpit.mox", "stdstuff\\cpit\\Textures");
  report_memory_usage();

  // The drive counts as running from here; its first frame is still to come.
  FirstFrame = true;
  Running = true;

  // Free camera off; camera mode 0 until the settings are read; no
  // acceleration measurement and no debug lines from an earlier drive.
  reset_cameras();
  CameraMode = 0;
  clear_accel_measurement();
  DebugTextOn = false;
  // CarCount, the candidates of the driver's class, their shuffle and the cars
  // slot by slot.
  if (!create_session_cars(DriverCatalogueIndex, LeadCarOn)) return false;
  report_memory_usage();

  // Every car on the centre line, the highest slot at TrackLength - 1500,
  // each lower slot one car length + AutoDist behind.
  place_session_cars();
  sound_restart_engine();

  // Pylon and empty sign board.
  PylonMesh = load_mesh_or_warn("stdstuff\\pylon.mox", "stdstuff\\textures");
  SignMesh = load_mesh_or_warn("stdstuff\\Ql_schild_empty.mox", "stdstuff\\textures");

  // Shared sounds.
  debug_print("Reading Sounds...\n");
  WarningSound = load_sound("stdstuff\\warning.wav", SOUND_LOOPING);
  SkidSound = load_sound("stdstuff\\skid_small.wav", SOUND_LOOPING);
  for (int i = 0; i < 6; i++) {
    char path[32];
    snprintf(path, sizeof path, "stdstuff\\bum%i_a.wav", i + 3);
    CrashSounds[i] = load_sound(path, SOUND_ONE_SHOT);
  }
  set_crash_sound_player(play_crash_sound_on_voices);
  report_memory_usage();
  return true;
}

// The run's start state, settings, sound and drive log.
static void set_up_run() {
  // Start hold for every car, DriverSlot = ViewSlot = 0.
  reset_driving_task();

  // The remaining settings; negative profile positions count back from the
  // loaded track's length.
  read_run_settings(TrackLength);
  apply_run_settings_to_cars();

  // The stream, then one looping engine voice per car in slot order. These
  // are the run's first voices, started in the order the engine sounds were
  // loaded, so each engine voice number equals its sound slot.
  sound_session_start();
  WarningVoice = -1;
  for (int32_t k = 0; k < CarCount; k++) {
    const CarState& car = Cars[k];
    if (car.engine_sound >= 0) voice_start(car.engine_sound, 1, car.engine_set == 1 ? VOICE_CROSSFADE : VOICE_POSITIONAL);
  }

  // The drive log file and its network stream.
  open_drive_log();

  // The wheel's force feedback and its log.
  start_force_feedback(Cars[DriverSlot], ForceFeedbackLogPath);
}

// Everything load_session and set_up_run made, in reverse order.
static void tear_down_session() {
  // The wheel slack before anything else goes.
  stop_force_feedback();

  // The drive log file, the profiles, the network stream.
  close_drive_log();
  release_profiles();

  // The sounds and their voices.
  set_crash_sound_player(nullptr);
  sound_free_all();
  SkidSound = -1;
  WarningSound = -1;
  for (int32_t& s : CrashSounds) s = -1;
  WarningVoice = -1;

  // Pylon and sign board.
  free_mesh(PylonMesh);
  free_mesh(SignMesh);
  PylonMesh = -1;
  SignMesh = -1;

  debug_print("Removing cars...\n");
  release_session_cars();

  // Meshes still loaded (the scenario's objects, the cockpit), then the
  // renderer's view range.
  debug_printf("ReObjNum: %i\n", MeshCount);
  debug_printf("VisRangeVal: %i\n", VisRangeVal);
  report_memory_usage();

  // The cockpit and the scenario.
  free_mesh(CockpitMesh);
  CockpitMesh = -1;
  debug_print("Removing Scenario...\n");
  release_scene_lists();
  release_scenario();
  debug_printf("ReObjNum: %i\n", MeshCount);
  report_memory_usage();
}

void run_session(const SessionRequest& request) {
  if (!load_session(request)) return;
  set_up_run();
  run_main_loop();
  tear_down_session();
}
