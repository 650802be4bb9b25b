// The stages of one frame in order, with their stage times.
#include "app/frame.h"

#include "app/camera.h"
#include "app/commands.h"
#include "app/config.h"
#include "app/force_feedback.h"
#include "app/hud.h"
#include "app/session.h"
#include "app/sound_cues.h"
#include "app/simulation.h"
#include "cars/car_spec.h"
#include "common/services.h"
#include "graphics/car_draw.h"
#include "graphics/device.h"
#include "graphics/effects_draw.h"
#include "graphics/scene.h"
#include "input/controllers.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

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
  // The wheel's force from the state just reached; none while frozen.
  update_force_feedback(Cars[DriverSlot], Controller.SteerAxis, FrameTime, LastFrameMs, FreeCameraOn);
  SimTime = elapsed_ms();

  SceneFrame scene = {};
  scene.view_track_dist = ViewSlot >= 0 && ViewSlot < CarCount ? Cars[ViewSlot].track.track_dist : 0.0f;
  scene.sign_view_dist = SignViewDist;
  scene.signs_on = !LeadCarOn;
  scene.first_frame = FirstFrame;
  scene.pylon_mesh = PylonMesh;
  scene.sign_mesh = SignMesh;
  scene.ground_detail_px = GroundDetailPixels;
  scene.skid_ring = SkidRing;
  scene.skid_count = SkidRingCount;
  scene.cars = Cars;
  scene.car_count = CarCount;
  render_scene(scene);
  // The screen-buffer wait counts towards presenting and the skid marks
  // towards the particles: the times of both are added below.
  PresentTime = SceneStatistics.stage_ms[STAGE_BUFFER_WAIT];
  ParticleTime = SceneStatistics.stage_ms[STAGE_SKID_MARKS];
  elapsed_ms();

  // The cars, slot 0 first: the viewed car only from the chase (1) and
  // bonnet (2) cameras, never from the driver's eye.
  static const int16_t NoBrakeLights[3] = {0, 0, 0};
  for (int32_t k = 0; k < CarCount; k++) {
    if (k == ViewSlot && CameraMode != 1 && CameraMode != 2) continue;
    const CarSpec* spec = Cars[k].spec;
    draw_car(&Cars[k], spec ? spec->BremsLichtMat : NoBrakeLights, FrameTime);
  }
  CarsTime = elapsed_ms();

  // ParticleTime holds render_scene's tyre-mark stage (taken above).
  draw_particles(Particles, ParticleLimit, ParticleCount);
  ParticleTime += elapsed_ms();

  update_sound_cues();
  SoundTime = elapsed_ms();

  draw_hud();
  HudTime = elapsed_ms();

  // Presents the picture. PresentTime holds render_scene's buffer wait (taken above).
  end_frame();
  FirstFrame = false;
  PresentTime += elapsed_ms();
}
