// The stages of one frame in order, with their stage times. A HOOK names the
// call that belongs in that place.
#include "app/frame.h"

#include "app/camera.h"
#include "app/commands.h"
#include "app/config.h"
#include "app/session.h"
#include "app/sound_cues.h"
#include "app/simulation.h"
#include "common/services.h"
#include "graphics/device.h"
#include "graphics/scene.h"
#include "input/controllers.h"
#include "vehicle/car_state.h"

uint32_t SimTime = 0;
uint32_t CarsTime = 0;
uint32_t SoundTime = 0;
uint32_t HudTime = 0;
uint32_t ParticleTime = 0;
uint32_t PresentTime = 0;

void run_frame() {
  // The experimenter's keyboard commands (not part of any stage time).
  handle_commands();

  elapsed_ms();  // starts the stage clock

  if (FreeCameraOn) {
    update_free_camera();
  } else {
    simulation_step();
    update_follow_camera(ViewSlot);
  }
  SimTime = elapsed_ms();

  SceneFrame scene = {};
  scene.view_track_dist = ViewSlot >= 0 && ViewSlot < CarCount ? Cars[ViewSlot].track.track_dist : 0.0f;
  scene.sign_view_dist = SignViewDist;
  scene.signs_on = !LeadCarOn;
  scene.first_frame = FirstFrame;
  scene.pylon_mesh = PylonMesh;
  scene.sign_mesh = SignMesh;
  render_scene(scene);
  PresentTime = SceneStatistics.stage_ms[2];
  ParticleTime = SceneStatistics.stage_ms[3];
  elapsed_ms();

  // HOOK draw the cars, slot 0 first: all but the viewed car, and that one
  //      too in camera modes 1 and 2.
  CarsTime = elapsed_ms();

  // HOOK draw_particles(). render_scene sets ParticleTime to its last stage.
  ParticleTime += elapsed_ms();

  update_sound_cues();
  SoundTime = elapsed_ms();

  // HOOK draw the HUD.
  HudTime = elapsed_ms();

  // Presents the picture. render_scene sets PresentTime to its measured stage.
  end_frame();
  FirstFrame = false;
  PresentTime += elapsed_ms();
}
