// The HUD on the memory device, read back from the glyph rectangles of the
// screen batches: the marker and its count-down, the rev counter with the
// digital speed, the debug lines, the acceleration measurement and the car
// parameter editor, each line's text, place and colour for a car state set
// up here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/force_feedback.h"
#include "app/frame.h"
#include "app/hud.h"
#include "app/session.h"
#include "cars/car_spec.h"
#include "graphics/device.h"
#include "graphics/scene.h"
#include "graphics/screen_text.h"
#include "support/gfx_fixture.h"
#include "support/screen_decode.h"
#include "support/scripted_input.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

namespace {

const uint32_t White = 0x00FFFFFF;
const uint32_t Opaque = 0xFFFFFFFF;

struct HudTest : testing::Test {
  TempDir dir;
  std::string old_cwd;
  CarSpec spec = {};
  TrackPoint points[9] = {};
  TrackPoint* old_points = nullptr;
  int32_t old_count = 0;

  void SetUp() override {
    plat_gfx_close_system();
    plat_set_backend(PLAT_BACKEND_HEADLESS);
    old_cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path);
    ASSERT_TRUE(init_graphics(800, 600));  // HUD area 4, 4, 796, 596
    FontTexture = plat_create_texture(512, 64, 1, PLAT_FORMAT_A8R8G8B8);
    FontBigTexture = plat_create_texture(256, 256, 1, PLAT_FORMAT_A8R8G8B8);
    TachoTexture = plat_create_texture(128, 128, 1, PLAT_FORMAT_A8R8G8B8);

    // The viewed car, slot 1 (slot 0 stays blank, so the HUD must follow ViewSlot).
    CarCount = 2;
    ViewSlot = 1;
    Cars[0] = CarState{};
    CarState& c = Cars[1];
    c = CarState{};
    spec.Grip = 1.05f;
    spec.Masse = 1250.0f;
    spec.Antrieb = 1;
    c.spec = &spec;
    c.speed = 123.9f / 3.6f;
    c.gear = 3;
    c.rpm = 4500.75f;
    c.rpm_limit = 6000.0f;
    c.grip_min = 1.0f;
    c.LookLimit = 1000.0f;
    c.SpeedCap = 25.0f;
    c.throttle_eff = 0.75f;
    c.brake = 0.25f;
    c.LookBrake = 0.5f;
    const uint8_t states[4] = {0, 1, 2, 0};
    const float loads[4] = {3000.5f, 3100.25f, 2800.0f, 2900.75f};
    const float use[4] = {0.5f, 0.25f, 1.5f, 0.125f};
    const float lat[4] = {-0.5f, 0.5f, -1.25f, 1.25f};
    for (int w = 0; w < 4; w++) {
      c.wheel_state[w] = states[w];
      c.wheel_load[w] = loads[w];
      c.grip_use[w] = use[w];
      c.wheel_lat_speed[w] = lat[w];
    }
    c.accel_lat = 9.81f;
    c.accel_long = -4.905f;
    c.steer_target = -0.3f;
    c.clutch = 0.95f;

    // Track point 7 with its curve data; the cursor 1234.5 m along, 1.75 m left.
    old_points = TrackPoints;
    old_count = TrackPointCount;
    TrackPoints = points;
    TrackPointCount = 8;
    points[7].radius = 250.0f;
    points[7].curve_radius = -180.5f;
    points[7].apex = 12;
    ViewCursor = TrackCursor{};
    ViewCursor.index = 7;
    ViewCursor.track_dist = 12345.0f;
    ViewCursor.lateral = -17.5f;
    SectionNumber = 2;
    for (float& s : SectionStart) s = 0.0f;
    SectionStart[2] = 10000.0f;

    FrameTime = 0.02f;
    SimTime = 3, PresentTime = 6, HudTime = 1, ParticleTime = 2, CarsTime = 7, SoundTime = 8;
    SceneStatistics = SceneStats{123456, 11, 12, 13, {4, 5, 9, 9}};
    ParticleCount = 42;

    Marker = 15;
    MarkerShowTime = 0.0f;
    ShowSpeedometer = true;
    DebugTextOn = AccelTestOn = EditorOn = false;
    EditIndex = 8;
    AccelClock = 12.345f, Time100 = 8.5f, Time200 = 21.25f, Time300 = 0.0f, Speed40 = 187.5f;
  }
  void TearDown() override {
    plat_gfx_headless_record_draws(false);
    TrackPoints = old_points;
    TrackPointCount = old_count;
    CarCount = 0;
    Cars[1] = CarState{};
    release_graphics();
    std::filesystem::current_path(old_cwd);
  }

  // The draws of one draw_hud, decoded.
  std::vector<ScreenLine> hud() {
    plat_gfx_headless_record_draws(true);
    draw_hud();
    return recorded_screen_lines(FontTexture, FontBigTexture);
  }
};

ScreenLine text(float x, float y, const char* s, uint32_t colour = White) {
  return {ScreenDrawKind::Text, s, x, y, colour, nullptr, 0};
}
ScreenLine digits(float x, float y, const char* s) { return {ScreenDrawKind::Digits, s, x, y, Opaque, nullptr, 0}; }

std::string describe(const std::vector<ScreenLine>& lines) {
  std::string s;
  for (const ScreenLine& l : lines) {
    char head[64];
    snprintf(head, sizeof head, "%d (%g, %g) %08x ", int(l.kind), double(l.x), double(l.y), l.colour);
    s += head + l.text + "\n";
  }
  return s;
}

}  // namespace

TEST_F(HudTest, EveryOverlayDrawsItsLinesInOrderWithTheirPlacesAndColours) {
  MarkerShowTime = 4.0f;
  DebugTextOn = AccelTestOn = EditorOn = true;
  LastForceFeedback = {};
  LastForceFeedback.torque.total = -12.5f;
  LastForceFeedback.level = {-1.0f, true};
  std::vector<ScreenLine> lines = hud();
  LastForceFeedback = {};
  ASSERT_EQ(lines.size(), 4u + 7u + 12u + 5u + 33u) << describe(lines);

  // Dial and needle first; both from Tacho1.tga.
  EXPECT_EQ(lines[1].kind, ScreenDrawKind::Other);
  EXPECT_EQ(lines[1].texture, TachoTexture);
  EXPECT_EQ(lines[1].x, 684.0f);
  EXPECT_EQ(lines[1].y, 510.0f);
  EXPECT_EQ(lines[2].kind, ScreenDrawKind::Other);
  EXPECT_EQ(lines[2].texture, TachoTexture);

  std::vector<ScreenLine> want = {
      digits(754, 8, "15"),  // right-aligned: 796 - 2 x 19 - 4
      digits(735, 566, "123"),
      text(4, 580, "KM/H 123"),
      text(4, 566, "G 3 (4500)"),
      text(4, 552, "FPS 50"),
      text(4, 538, "P: 3 S: 4 D: 05 W: 06 T: 1,2 C: 7 S: 8"),
      text(4, 524, "TRIS: 123456 6172 KPS"),
      text(4, 510, "CHKS: 11 (12) 13"),
      text(4, 496, "PN: 42"),
      text(4, 4, "RI 007 RZ: 234.50 RX: -1.75 SX: 2 SZ: 1234.50"),
      text(4, 18, "KR: 250.00/-180.50 M MV: 178.28 KM/H SI: 12"),
      text(4, 32, "TS: 3600.00 90.00 KM/H"),
      text(4, 46, "G: 0.75 B: 0.25 BP: 0.50"),
      text(4, 60, "RF: 0 1 2 0"),
      text(4, 74, "AD: 3000.50 3100.25 2800.00 2900.75"),
      text(4, 88, "DF: 0.50 0.25 1.50 0.12"),
      text(4, 102, "QI: -0.50 0.50 -1.25 1.25"),
      text(4, 116, "QB: 1.00 LB: -0.50"),
      text(4, 130, "LENK: -0.30"),
      text(4, 144, "KUP: 0.9"),
      text(4, 158, "FFB: -12.50 NM -1.00 CLIP"),
      text(4, 4, "TIME: 12.35"),
      text(4, 18, "0-100: 8.50 SEK"),
      text(4, 32, "0-200: 21.25 SEK"),
      text(4, 46, "0-300: 0.00 SEK"),
      text(4, 60, "SPD40S: 187.50 KM/H"),
  };
  std::vector<ScreenLine> got = {lines[0]};
  got.insert(got.end(), lines.begin() + 3, lines.begin() + 3 + 25);
  EXPECT_EQ(describe(got), describe(want));

  // The editor comes last: 33 lines 12 pixels apart, upper-cased, the
  // selected one green and the others grey.
  for (int32_t i = 0; i < 33; i++) {
    const ScreenLine& l = lines[28 + size_t(i)];
    SCOPED_TRACE(l.text);
    char number[8];
    snprintf(number, sizeof number, "#%02d ", i);
    EXPECT_EQ(l.kind, ScreenDrawKind::Text);
    EXPECT_EQ(l.text.rfind(number, 0), 0u);
    EXPECT_EQ(l.x, 4.0f);
    EXPECT_EQ(l.y, 4.0f + 12.0f * float(i));
    EXPECT_EQ(l.colour, i == 8 ? 0x00FF00u : 0x808080u);
  }
  EXPECT_EQ(lines[28 + 8].text, "#08      GRIP: 1.0500");
  EXPECT_EQ(lines[28 + 10].text, "#10     MASSE: 1250.0000");
  EXPECT_EQ(lines[28 + 31].text, "#31   ANTRIEB: 1");
  // Showing the list steps nothing.
  EXPECT_EQ(spec.Grip, 1.05f);
}

// While the game controller is unplugged the debug lines say so, one line
// above the others; once it is back the line is gone.
TEST_F(HudTest, AnUnpluggedControllerShowsAmongTheDebugLines) {
  DebugTextOn = true;
  {
    ScriptedInput in("frame 0 axis x 32768\nframe 2 unplug\nframe 3 plug\n");
    ASSERT_TRUE(in.loaded) << in.error;
    for (bool lost : {false, true, false}) {
      in.poll(0.02f);
      std::vector<ScreenLine> lines = hud();
      size_t shown = 0;
      for (const ScreenLine& l : lines) shown += l.text == "CONTROLLER LOST" && l.x == 4.0f && l.y == 482.0f;
      EXPECT_EQ(shown, lost ? 1u : 0u) << describe(lines);
    }
  }
  plat_set_backend(PLAT_BACKEND_HEADLESS);  // the input helper leaves the sdl backend chosen
}

TEST_F(HudTest, SpeedIsThreeDigitsTruncatedTowardZero) {
  const struct {
    float speed;  // m/s
    const char* shown;
  } cases[] = {
      {123.9f / 3.6f, "123"},
      {1.3889f, "005"},      // 5.00004 km/h
      {1.3888f, "004"},      // 4.99968 km/h: truncated, not rounded
      {0.0f, "000"},
      {1000.1f / 3.6f, "1000"},  // four digits when the speed needs them
      {std::numeric_limits<float>::quiet_NaN(), "000"},
      {1e30f, "2147483647"},  // clamped, not undefined
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Cars[1].speed = c.speed;
    std::vector<ScreenLine> lines = hud();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(describe({lines[2]}), describe({digits(735, 566, c.shown)}));
  }
}

TEST_F(HudTest, MarkerShowsForItsTimeAndAloneWhenTheSpeedometerIsOff) {
  ShowSpeedometer = false;
  DebugTextOn = AccelTestOn = EditorOn = true;
  MarkerShowTime = 4.0f;
  FrameTime = 0.5f;
  // Eight frames of 0.5 s show it, the ninth no longer; the time stops at 0.
  for (int frame = 1; frame <= 9; frame++) {
    SCOPED_TRACE(frame);
    std::vector<ScreenLine> lines = hud();
    if (frame <= 8) {
      ASSERT_EQ(lines.size(), 1u) << describe(lines);
      EXPECT_EQ(describe(lines), describe({digits(754, 8, "15")}));
    } else {
      EXPECT_TRUE(lines.empty()) << describe(lines);
    }
  }
  EXPECT_EQ(MarkerShowTime, 0.0f);

  // A three-digit marker moves left by one more digit; a frame time that
  // overshoots leaves the time at most one frame below 0.
  Marker = 107;
  MarkerShowTime = 0.3f;
  std::vector<ScreenLine> lines = hud();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(describe(lines), describe({digits(735, 8, "107")}));
  EXPECT_FLOAT_EQ(MarkerShowTime, -0.2f);
  EXPECT_TRUE(hud().empty());
  EXPECT_FLOAT_EQ(MarkerShowTime, -0.2f);
}

TEST_F(HudTest, NeedleTurnsWithEngineSpeedAndStandsThreeQuartersRoundAtTheLimit) {
  const struct {
    float rpm, rpm_limit;
    float tip_x, tip_y;  // the needle's tip relative to the pivot (726, 552)
  } cases[] = {
      {0.0f, 6000.0f, 0, 47},     // at rest: straight down
      {6000.0f, 6000.0f, 47, 0},  // at the limit: 3/4 turn clockwise, pointing right
      {3000.0f, 6000.0f, -47 * std::sin(2.3561945f), 47 * std::cos(2.3561945f)},
      {3000.0f, 0.0f, 0, 47},     // no limit known: at rest, never NaN
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rpm);
    Cars[1].rpm = c.rpm;
    Cars[1].rpm_limit = c.rpm_limit;
    std::vector<ScreenLine> lines = hud();
    ASSERT_EQ(lines.size(), 3u);
    std::vector<ScreenVertexRecord> v = recorded_screen_vertices(lines[1].draw);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[5].x, 726 + c.tip_x, 1e-3);
    EXPECT_NEAR(v[5].y, 552 + c.tip_y, 1e-3);
  }
}

TEST_F(HudTest, ValuesThatDoNotFitAnIntegerAreClampedAndAMissingTrackPointReadsZero) {
  DebugTextOn = true;
  Cars[1].rpm = std::numeric_limits<float>::infinity();
  FrameTime = 0.0f;  // 1 / 0
  ViewCursor.index = 99;  // beyond the track
  std::vector<ScreenLine> lines = hud();
  ASSERT_EQ(lines.size(), 3u + 7u + 12u);
  EXPECT_EQ(lines[4].text, "G 3 (2147483647)");
  EXPECT_EQ(lines[5].text, "FPS 2147483647");
  EXPECT_EQ(lines[7].text, "TRIS: 123456 2147483647 KPS");
  EXPECT_EQ(lines[11].text, "KR: 0.00/0.00 M MV: 0.00 KM/H SI: 0");
  EXPECT_EQ(hud_int(-1e300), INT32_MIN);
  EXPECT_EQ(hud_int(-7.9), -7);
}
