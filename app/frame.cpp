// The stages of one frame in order, with their stage times. A HOOK names the
// call that belongs in that place.
#include "app/frame.h"

#include "app/session.h"
#include "common/services.h"
#include "graphics/device.h"

uint32_t SimTime = 0;
uint32_t CarsTime = 0;
uint32_t SoundTime = 0;
uint32_t HudTime = 0;
uint32_t ParticleTime = 0;
uint32_t PresentTime = 0;

void run_frame() {
  // HOOK handle_commands(): the experimenter's keyboard commands.

  elapsed_ms();  // starts the stage clock

  // HOOK free camera on: update_free_camera(); otherwise simulation_step(),
  //      then update_follow_camera().
  SimTime = elapsed_ms();

  // HOOK render_scene().
  elapsed_ms();

  // HOOK draw the cars, slot 0 first: all but the viewed car, and that one
  //      too in camera modes 1 and 2.
  CarsTime = elapsed_ms();

  // HOOK draw_particles(). render_scene sets ParticleTime to its last stage.
  ParticleTime += elapsed_ms();

  // HOOK update_sound_cues().
  SoundTime = elapsed_ms();

  // HOOK draw the HUD.
  HudTime = elapsed_ms();

  // Presents the picture. render_scene sets PresentTime to its measured stage.
  end_frame();
  FirstFrame = false;
  PresentTime += elapsed_ms();
}
