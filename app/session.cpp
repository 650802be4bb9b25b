// One drive: loading in order, the main loop with the frame clock, and the
// teardown in reverse order. Each numbered block is one step of the order;
// a HOOK names the call that belongs in that place.
#include "app/session.h"

#include "app/car_placement.h"
#include "app/config.h"
#include "app/frame.h"
#include "app/session_cars.h"
#include "common/services.h"
#include "graphics/mesh.h"
#include "graphics/scenario.h"
#include "input/controllers.h"
#include "platform/plat_os.h"
#include "track/track.h"

bool Running = false;
bool FirstFrame = true;
bool EngineSoundRestart = false;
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

static uint32_t LastTick = 0;         // ms tick at the start of the current frame
static uint32_t PreviousFrameMs = 0;  // ms: duration of the previous frame

// The first frame (loading included) is long; a cap keeps the variable-step
// physics stable after such frames.
static const double MaxFrameTime = 0.2;  // s

float smoothed_frame_time(uint32_t d, uint32_t previous) {
  uint32_t sum = d + previous;  // modulo 2^32
  double t = double(sum) * 0.0005;  // mean of the two durations, ms to s
  if (t > MaxFrameTime) t = MaxFrameTime;
  return float(t);
}

void run_main_loop() {
  LastTick = plat_tick_ms();
  PreviousFrameMs = 20;
  FramesDone = 0;
  while (Running) {
    if (FixedFrameMs) plat_clock_advance(FixedFrameMs);
    uint32_t now = plat_tick_ms();
    uint32_t d = now - LastTick;
    LastTick = now;
    FrameTime = smoothed_frame_time(d, PreviousFrameMs);
    PreviousFrameMs = d;
    LastFrameMs = d;

    // HOOK drive log clock: advance the drive log's millisecond clock by LastFrameMs.

    // HOOK renderer counters: clear the triangles drawn, ground draw calls
    // and ground state changes of the frame.

    poll_controllers(FrameTime);

    // Escape held (not only newly pressed) ends the drive after this frame.
    if (Controller.KeyFlags & KEY_FLAG_ESCAPE) Running = false;

    run_frame();
    FramesDone++;
  }
}

void run_session(const SessionRequest& request) {

  // 1. The world; on failure its partial resources go and the drive ends.
  if (!load_scenario(request.ScenarioName, request.TrackNumber)) {
    release_scenario();
    return;
  }

  // 2. HOOK skid marks and particles: clear them.

  // 3. The driver's car.
  DriverCatalogueIndex = find_catalogue_car(request.CarName);

  // 4. Lead car and start gap.
  read_session_settings();

  // 5. The cockpit mesh.
  debug_print("Loading Cockpit...\n");
  CockpitMesh = load_mesh_or_warn("stdstuff\\cpit\\cpit.mox", "stdstuff\\cpit\\Textures");
  report_memory_usage();

  // 6.
  FirstFrame = true;
  Running = true;

  // 7. HOOK run set-up: free camera off; camera mode 0 until the settings are
  //    read; acceleration measurement cleared.
  // 7 to 10. CarCount, the candidates of the driver's class, their shuffle and
  //    the cars slot by slot; when a car cannot be created, return at once.
  if (!create_session_cars(DriverCatalogueIndex, LeadCarOn)) return;

  // 11.
  report_memory_usage();

  // 12. Every car on the centre line, the highest slot at track_length -
  //     1500, each lower slot one car length + AutoDist behind.
  place_session_cars();
  EngineSoundRestart = true;

  // 13. Pylon and empty sign board.
  PylonMesh = load_mesh_or_warn("stdstuff\\pylon.mox", "stdstuff\\textures");
  SignMesh = load_mesh_or_warn("stdstuff\\Ql_schild_empty.mox", "stdstuff\\textures");

  // 14. Shared sounds.
  debug_print("Reading Sounds...\n");
  // HOOK load_sound: WarningSound, SkidSound (looping), CrashSounds (one-shot).
  report_memory_usage();

  // 15. HOOK run reset of the driving task: start hold for every car,
  //     DriverSlot = ViewSlot = 0.

  // 16. The remaining settings; negative profile positions count back from
  //     the loaded track's length.
  read_run_settings(track_length);
  apply_run_settings_to_cars();

  // 17. HOOK sound_session_start, then one looping engine voice per car in slot order.

  // 18. HOOK open the drive log file and its network stream.

  // 19, 20.
  run_main_loop();

  // 21. HOOK close the drive log file; close the network stream.
  release_profiles();

  // 22. HOOK sound_free_all.
  SkidSound = -1;
  WarningSound = -1;

  // 23.
  free_mesh(PylonMesh);
  free_mesh(SignMesh);
  PylonMesh = -1;
  SignMesh = -1;

  // 24. The cars.
  debug_print("Removing cars...\n");
  release_session_cars();

  // 25. Meshes still loaded (the scenario's objects, the cockpit), then
  //     HOOK "VisRangeVal: %i\n" (the renderer's view range).
  debug_printf("ReObjNum: %i\n", MeshCount);
  report_memory_usage();

  // 26. The cockpit and the scenario.
  free_mesh(CockpitMesh);
  CockpitMesh = -1;
  debug_print("Removing Scenario...\n");
  release_scenario();
  debug_printf("ReObjNum: %i\n", MeshCount);
  report_memory_usage();
}
