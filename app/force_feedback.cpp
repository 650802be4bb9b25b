// Force feedback of the driver's wheel: the steering torque as a level of the
// device's full force, the fade-in, the faults that make it zero, the device
// it goes to (a constant force; a spring and a damper on a wheel without
// one), the per-frame CSV log and the share of frames that clipped.
#include "app/force_feedback.h"

#include "common/services.h"
#include "common/vecmath.h"
#include "input/controllers.h"
#include "platform/plat_files.h"
#include "platform/plat_haptic.h"
#include "vehicle/car_state.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

ForceFeedbackSettings ForceFeedback = default_force_feedback_settings();
ForceFeedbackFrame LastForceFeedback = {};

ForceFeedbackSettings default_force_feedback_settings() { return {true, 50.0f, false, 0.0f, 100.0f, 100.0f, 100.0f}; }

// Below this level the minimum force grows in from 0 instead of jumping in,
// so that a torque hovering about zero does not rattle the wheel.
static const float MinForceRamp = 0.02f;
// Fallback damper at Damper 100 %, share of the device's full damping.
static const float FallbackDamper = 0.3f;
// The fallback spring's coefficient is found at the wheel's position; about
// the centre the position taken is at least this share of the travel.
static const float FallbackSpringBase = 0.05f;
static const float RadToDeg = 57.29578f;

enum class Output { None, Constant, SpringDamper };
static Output Device = Output::None;
static uint32_t SeenOpenings = 0;  // game_controller_openings() when the device was last opened
static uint32_t FadeMs = 0;        // ms since the forces last started from zero
static float PreviousSteer = 0.0f; // rad, the car's steer after the previous frame
static uint32_t DriveMs = 0;       // ms since the start of the drive
static uint32_t Frames = 0, ClippedFrames = 0;
static FILE* Log = nullptr;
static bool Started = false;

ForceLevel force_level(float torque, const ForceFeedbackSettings& settings, float fade) {
  const float raw = torque / FullScaleTorque * settings.strength / 100.0f;
  if (!std::isfinite(raw)) return {0.0f, false};  // a car state gone bad moves no wheel
  ForceLevel out{raw, std::fabs(raw) > 1.0f};
  float magnitude = std::fmin(std::fabs(raw), 1.0f);
  // The minimum force lifts every force above a wheel's dead band; full stays full.
  const float m = settings.min_force / 100.0f;
  magnitude = m * std::fmin(1.0f, magnitude / MinForceRamp) + (1.0f - m) * magnitude;
  float level = (raw < 0.0f ? -magnitude : magnitude) * fade;
  if (settings.invert) level = -level;
  out.level = level;
  return out;
}

// The value as the log prints it: 0 for what prints as zero, so that the
// log never shows "-0.000".
static double printed(float value, double resolution) { return std::fabs(value) < resolution / 2 ? 0.0 : double(value); }

// Opens the force feedback of the controller driving now; the start line says what is used.
static void open_device(bool at_start) {
  Device = Output::None;
  SeenOpenings = game_controller_openings();
  const PlatDeviceInstance* wheel = game_controller_device();
  if (!ForceFeedback.enable) {
    if (at_start) debug_print("Force feedback: off ([ForceFeedback] Enable=0)\n");
    return;
  }
  if (!wheel) {
    if (at_start) debug_print("Force feedback: none (no wheel), the torque is only logged\n");
    return;
  }
  char error[256];
  const uint32_t effects = plat_haptic_open(wheel->instance_guid, error, sizeof error);
  char names[128];
  plat_haptic_effect_names(effects, names, sizeof names);
  if (effects & PLAT_HAPTIC_CONSTANT) Device = Output::Constant;
  else if (effects & (PLAT_HAPTIC_SPRING | PLAT_HAPTIC_DAMPER)) Device = Output::SpringDamper;
  if (Device == Output::None) {
    plat_haptic_close();
    debug_printf("Force feedback: none on \"%s\" (%s), the torque is only logged\n", wheel->product_name,
                 error[0] ? error : names);
    return;
  }
  // Our forces replace the device's own centring spring while we drive it.
  const bool autocentre_off = plat_haptic_autocentre(0);
  char strength[80];
  if (ForceFeedback.strength > 0.0f)
    snprintf(strength, sizeof strength, "strength %g %% (full force at %g N m)", double(ForceFeedback.strength),
             double(FullScaleTorque) * 100.0 / double(ForceFeedback.strength));
  else
    snprintf(strength, sizeof strength, "strength 0 %% (no force)");
  debug_printf("Force feedback: %s on \"%s\" (it has: %s), %s, autocentre %s\n",
               Device == Output::Constant ? "constant force" : "spring and damper (no constant force)",
               wheel->product_name, names, strength, autocentre_off ? "off" : "not switchable");
}

bool start_force_feedback(const CarState& car, const char* log_path) {
  stop_force_feedback();
  Started = true;
  FadeMs = 0;
  DriveMs = 0;
  Frames = ClippedFrames = 0;
  PreviousSteer = car.steer;
  LastForceFeedback = {};
  open_device(true);
  if (!log_path) return true;
  Log = plat_fopen(log_path, "wb");
  if (!Log) {
    debug_printf("Force-feedback log \"%s\" cannot be written: %s\n", log_path, strerror(errno));
    return false;
  }
  fputs("time_ms,steer_deg,speed_kmh,torque_nm,level,clipped\n", Log);
  return true;
}

// Sends this frame's level; a device that refuses is left alone from then on.
static void send(float level, float hand_wheel) {
  bool sent = true;
  if (Device == Output::Constant) sent = plat_haptic_constant(level, ForceEffectLengthMs);
  if (Device == Output::SpringDamper) {
    // The spring that pushes with this level at the wheel's position; it can
    // only pull toward the centre.
    const float position = std::fmax(std::fabs(hand_wheel), FallbackSpringBase);
    const float toward_centre = hand_wheel >= 0.0f ? -level : level;
    const float fade = std::fmin(1.0f, float(FadeMs) / float(ForceFadeInMs));
    sent = plat_haptic_spring_damper(std::fmax(0.0f, toward_centre / position),
                                     FallbackDamper * ForceFeedback.damper / 100.0f * fade, ForceEffectLengthMs);
  }
  if (!sent) {
    debug_print("Force feedback: the wheel refused an effect, no force from now on\n");
    plat_haptic_stop();
    Device = Output::None;
  }
}

void update_force_feedback(const CarState& car, float hand_wheel, float frame_time, uint32_t frame_ms, bool frozen) {
  if (!Started) return;
  DriveMs += frame_ms;
  // A controller opened since the last frame (plugged back): its force
  // feedback, faded in anew. One that is away has none.
  if (game_controller_openings() != SeenOpenings) {
    open_device(false);
    FadeMs = 0;
  }
  if (!game_controller_device()) Device = Output::None;

  const SteeringFeel feel = {ForceFeedback.centring / 100.0f, ForceFeedback.damper / 100.0f,
                             ForceFeedback.soft_lock / 100.0f};
  const float rate = frozen ? 0.0f : steering_rate(PreviousSteer, car.steer, frame_time);
  PreviousSteer = car.steer;
  LastForceFeedback.torque = steering_torque(car, rate, hand_wheel, feel);

  // Frozen, or the wheel away: no force, and the next one fades in. So does
  // the one after a frame that outlasted the effect (the wheel went slack).
  const bool away = game_controller_lost();
  if (frozen || away || frame_ms > ForceEffectLengthMs) FadeMs = 0;
  else FadeMs = FadeMs + frame_ms > ForceFadeInMs ? ForceFadeInMs : FadeMs + frame_ms;
  const float fade = frozen || away ? 0.0f : float(FadeMs) / float(ForceFadeInMs);
  LastForceFeedback.level = force_level(LastForceFeedback.torque.total, ForceFeedback, fade);
  if (!frozen && !away) {
    Frames++;
    if (LastForceFeedback.level.clipped) ClippedFrames++;
  } else {
    LastForceFeedback.level.clipped = false;
  }
  send(LastForceFeedback.level.level, hand_wheel);

  if (Log)
    fprintf(Log, "%u,%.2f,%.2f,%.3f,%.4f,%d\n", DriveMs, printed(car.steer * RadToDeg, 0.01),
            printed(float(car.speed * MsToKmh), 0.01), printed(LastForceFeedback.torque.total, 0.001),
            printed(LastForceFeedback.level.level, 0.0001), LastForceFeedback.level.clipped ? 1 : 0);
}

void stop_force_feedback() {
  if (!Started) return;
  Started = false;
  if (Device != Output::None) {
    plat_haptic_stop();
    plat_haptic_close();
  }
  Device = Output::None;
  if (Log) {
    if (fclose(Log) != 0) debug_print("Force-feedback log: the last lines could not be written\n");
    Log = nullptr;
  }
  debug_printf("Force feedback: %u of %u frames clipped (%.1f %%)\n", ClippedFrames, Frames,
               Frames ? 100.0 * ClippedFrames / Frames : 0.0);
}
