// draw_hud: the screen overlays of one frame, laid out in the HUD area (the
// back buffer less a 4-pixel margin), bottom-right instruments, debug lines
// from the bottom left up and overlays from the top left down.
#include "app/hud.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/commands.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/frame.h"
#include "app/session.h"
#include "cars/car_params.h"
#include "common/vecmath.h"
#include "graphics/device.h"
#include "graphics/scene.h"
#include "graphics/screen_text.h"
#include "input/controllers.h"
#include "app/force_feedback.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

namespace {

const uint32_t EditorSelected = 0x00FF00;
const uint32_t EditorOther = 0x808080;
const int32_t LinePitch = 14;        // pixels between overlay lines
const int32_t EditorLinePitch = 12;  // the editor's lines are packed tighter
const double FullScale = 4.712389;   // rad: the needle at the engine speed limit, 3/4 turn
const double PerG = 0.101937;        // 1 / 9.81 m/s^2

void marker() {
  if (!(MarkerShowTime > 0.0f)) return;
  MarkerShowTime -= FrameTime;
  char text[16];
  int length = snprintf(text, sizeof text, "%d", Marker);
  draw_digits(text, HudArea.right - DigitWidth * length - 4, HudArea.top + 4);
}

void rev_counter(const CarState& car) {
  const ScreenArea& a = HudArea;
  draw_sprite(a.right - 112, a.bottom - 86, 85, 85, 0, 0, 85, 85, false, 0xFFFFFFFF, TachoTexture);
  // A car without a speed limit of its engine keeps the needle at rest.
  float angle = car.rpm_limit > 0.0f ? float(car.rpm / car.rpm_limit * FullScale) : 0.0f;
  if (!std::isfinite(angle)) angle = 0.0f;
  draw_needle(a.right - 70, a.bottom - 44, angle);
  char text[32];
  snprintf(text, sizeof text, "%03d", hud_int(car.speed * MsToKmh));
  draw_digits(text, a.right - 61, a.bottom - 30);
}

// Vehicle and timing lines from the bottom up.
void debug_bottom(const CarState& car) {
  const int32_t x = HudArea.left, b = HudArea.bottom;
  const SceneStats& st = SceneStatistics;
  char text[256];
  snprintf(text, sizeof text, "KM/H %i", hud_int(car.speed * MsToKmh));
  draw_text_white(text, x, b - 16);
  snprintf(text, sizeof text, "G %i (%i)", int(car.gear), hud_int(car.rpm));
  draw_text_white(text, x, b - 30);
  snprintf(text, sizeof text, "FPS %i", hud_int(1.0 / FrameTime));
  draw_text_white(text, x, b - 44);
  snprintf(text, sizeof text, "P: %i S: %i D: %02d W: %02d T: %i,%i C: %i S: %i", int(SimTime), int(st.stage_ms[STAGE_VISIBILITY]),
           int(st.stage_ms[STAGE_DRAW]), int(PresentTime), int(HudTime), int(ParticleTime), int(CarsTime), int(SoundTime));
  draw_text_white(text, x, b - 58);
  // Thousands of triangles per second.
  snprintf(text, sizeof text, "TRIS: %i %i KPS", int(st.triangles), hud_int(st.triangles / (FrameTime * 1000.0)));
  draw_text_white(text, x, b - 72);
  snprintf(text, sizeof text, "CHKS: %i (%i) %i", int(st.ground_draw_calls), int(st.state_changes),
           int(st.objects_drawn));
  draw_text_white(text, x, b - 86);
  snprintf(text, sizeof text, "PN: %i", int(ParticleCount));
  draw_text_white(text, x, b - 100);
  // The wheel is unplugged: its axes rest until it is back.
  if (game_controller_lost()) draw_text_white("CONTROLLER LOST", x, b - 114);
}

// Track position, curve, autopilot and tyre lines from the top down.
void debug_top(const CarState& car) {
  const int32_t x = HudArea.left;
  int32_t y = HudArea.top;
  char text[256];
  auto line = [&]() {
    draw_text_white(text, x, y);
    y += LinePitch;
  };
  // Metres into the current section; section 0 starts at the track's start.
  float section_start = SectionNumber > 0 && SectionNumber < 11 ? SectionStart[SectionNumber] : 0.0f;
  snprintf(text, sizeof text, "RI %03d RZ: %.2f RX: %.2f SX: %i SZ: %.2f", ViewCursor.index,
           (ViewCursor.track_dist - section_start) * 0.1, ViewCursor.lateral * 0.1, SectionNumber,
           ViewCursor.track_dist * 0.1);
  line();
  // The track point's radii (m) and the speed a curve of that radius allows
  // at the car's least tyre grip: v = sqrt(r mu g), in km/h.
  TrackPoint point = {};
  int32_t i = ViewCursor.index;
  if (TrackPoints && i >= 0 && i <= TrackPointCount) point = TrackPoints[i];
  snprintf(text, sizeof text, "KR: %.2f/%.2f M MV: %.2f KM/H SI: %i", double(point.radius), double(point.curve_radius),
           std::sqrt(std::fabs(point.radius) * car.grip_min * double(Gravity)) * MsToKmh, point.apex);
  line();
  snprintf(text, sizeof text, "TS: %.2f %.2f KM/H", car.LookLimit * MsToKmh, car.SpeedCap * MsToKmh);
  line();
  snprintf(text, sizeof text, "G: %.2f B: %.2f BP: %.2f", double(car.throttle_eff), double(car.brake),
           double(car.LookBrake));
  line();
  snprintf(text, sizeof text, "RF: %i %i %i %i", car.wheel_state[0], car.wheel_state[1], car.wheel_state[2],
           car.wheel_state[3]);
  line();
  snprintf(text, sizeof text, "AD: %.2f %.2f %.2f %.2f", double(car.wheel_load[0]), double(car.wheel_load[1]),
           double(car.wheel_load[2]), double(car.wheel_load[3]));
  line();
  snprintf(text, sizeof text, "DF: %.2f %.2f %.2f %.2f", double(car.grip_use[0]), double(car.grip_use[1]),
           double(car.grip_use[2]), double(car.grip_use[3]));
  line();
  snprintf(text, sizeof text, "QI: %.2f %.2f %.2f %.2f", double(car.wheel_lat_speed[0]),
           double(car.wheel_lat_speed[1]), double(car.wheel_lat_speed[2]), double(car.wheel_lat_speed[3]));
  line();
  snprintf(text, sizeof text, "QB: %.2f LB: %.2f", car.accel_lat * PerG, car.accel_long * PerG);
  line();
  snprintf(text, sizeof text, "LENK: %.2f", double(car.steer_target));
  line();
  snprintf(text, sizeof text, "KUP: %.1f", double(car.clutch));
  line();
  // The wheel's torque (N m, positive to the right), the level sent, and
  // CLIP when the torque asked for more than the wheel's full force.
  const ForceFeedbackFrame& ffb = LastForceFeedback;
  snprintf(text, sizeof text, "FFB: %.2f NM %.2f%s", double(ffb.torque.total), double(ffb.level.level),
           ffb.level.clipped ? " CLIP" : "");
  line();
}

void acceleration_measurement() {
  const int32_t x = HudArea.left, y = HudArea.top;
  char text[64];
  snprintf(text, sizeof text, "TIME: %.2f", double(AccelClock));
  draw_text_white(text, x, y);
  snprintf(text, sizeof text, "0-100: %.2f SEK", double(Time100));
  draw_text_white(text, x, y + LinePitch);
  snprintf(text, sizeof text, "0-200: %.2f SEK", double(Time200));
  draw_text_white(text, x, y + 2 * LinePitch);
  snprintf(text, sizeof text, "0-300: %.2f SEK", double(Time300));
  draw_text_white(text, x, y + 3 * LinePitch);
  snprintf(text, sizeof text, "SPD40S: %.2f KM/H", double(Speed40));
  draw_text_white(text, x, y + 4 * LinePitch);
}

// The parameter lines upper-cased (the small font has no lower case), the
// selected one in green.
void parameter_editor(CarState& car) {
  if (!car.spec) return;
  for (int32_t i = 0; i < EditParamCount; i++) {
    char text[256];
    snprintf(text, sizeof text, "%s", edit_car_param(&car, i, 0));
    for (char* c = text; *c; c++) *c = char(std::toupper(uint8_t(*c)));
    draw_text(text, HudArea.left, HudArea.top + EditorLinePitch * i, i == EditIndex ? EditorSelected : EditorOther);
  }
}

}  // namespace

int32_t hud_int(double value) {
  if (std::isnan(value)) return 0;
  if (value <= -2147483648.0) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return int32_t(value);
}

void draw_hud() {
  marker();
  if (!ShowSpeedometer) return;
  if (ViewSlot < 0 || ViewSlot >= CarCount) return;
  CarState& car = Cars[ViewSlot];
  rev_counter(car);
  if (DebugTextOn) {
    debug_bottom(car);
    debug_top(car);
  }
  if (AccelTestOn) acceleration_measurement();
  if (EditorOn) parameter_editor(car);
}
