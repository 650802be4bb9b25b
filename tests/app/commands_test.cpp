// The experimenter's keyboard commands with their state set up here: the key
// commands of a frame's key messages (through the input script and the
// window procedure, as a drive receives them), the flag keys, the section
// jump and the car set back onto the road on a hand-made circular track, the
// live editor and the acceleration measurement.
#include "app/camera.h"
#include "app/command_placement.h"
#include "app/commands.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/session.h"
#include "cars/car_spec.h"
#include "sound/mixer.h"  // EngineSoundRestart
#include "graphics/device.h"
#include "input/driver_controls.h"
#include "support/scripted_input.h"
#include "track/track.h"
#include "vehicle/car_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const float Spacing = 30.0f;  // dm between track points
const int PointCount = 100;   // a closed circle of 100 points: 297 m to the last point

struct Commands : ::testing::Test {
  std::vector<TrackPoint> pts;
  std::vector<ProfileEntry> lanes;
  CarSpec specs[2] = {};

  void SetUp() override {
    Marker = 0;
    MarkerShowTime = 0.0f;
    ShowSpeedometer = true;
    DebugTextOn = false;
    AccelTestOn = false;
    clear_accel_measurement();
    EditorOn = false;
    EditIndex = 0;
    FreeCameraOn = false;
    LeadCarOn = false;
    AutoDist = 200.0f;
    for (float& s : SectionStart) s = 999990.0f;
    LaneProfile = Profile{nullptr, 0, 0};
    SpeedProfile = Profile{nullptr, 0, 0};
    KeyEvent = 0;
    LastKey = 0;
    LastChar = 0;
    Controller.KeyFlags = Controller.KeyFlagsChanged = 0;
    FrameTime = 0.01f;
    EngineSoundRestart = false;
    ViewSlot = 0;
    CarCount = 1;
    for (int slot = 0; slot < 2; slot++) {
      CarState& car = Cars[slot];
      car = CarState{};
      car.slot = slot;
      car.spec = &specs[slot];
      car.scale = 1.0f;
      car.body_mesh = -1;
      for (int32_t& m : car.wheel_mesh) m = -1;
      car.wheel_radius = slot == 0 ? 3.0f : 3.2f;
      car.box_min[2] = -22.5f;  // 4.5 m long
      car.box_max[2] = 22.5f;
      car.speed = 5.0f;
      car.vel[2] = 5.0f;
      car.gear = 3;
    }
    make_circle(true);
  }
  void TearDown() override {
    TrackPoints = nullptr;
    TrackPointCount = 0;
    TrackLength = LineLength = 0.0f;
    LaneProfile = Profile{nullptr, 0, 0};
    LeadCarOn = false;
    CarCount = 0;
  }

  // Points every 3 m counter-clockwise around a circle about the origin, from
  // (radius, 0, 0) heading +z; frame columns: lateral (outward, the right),
  // up (+y), forward. Point i is at dist 30 i; the last point (99) at 2970.
  void make_circle(bool closed) {
    const float radius = Spacing * PointCount / (2.0f * float(M_PI));
    pts.assign(PointCount + 1, TrackPoint{});
    for (int i = 0; i < PointCount; i++) {
      const float a = 2.0f * float(M_PI) * float(i) / PointCount;
      const float c = std::cos(a), s = std::sin(a);
      TrackPoint& p = pts[size_t(i)];
      p.pos[0] = radius * c;
      p.pos[2] = radius * s;
      p.dist = p.line_dist = Spacing * float(i);
      const float frame[9] = {c, 0, -s,  //
                              0, 1, 0,   //
                              s, 0, c};
      for (int k = 0; k < 9; k++) p.frame[k] = frame[k];
    }
    pts[PointCount] = pts[0];
    TrackPoints = pts.data();
    TrackPointCount = PointCount;
    TrackClosed = closed;
    TrackLength = LineLength = pts[PointCount - 1].dist;
  }

  void lead_car_on() {
    LeadCarOn = true;
    CarCount = 2;
  }
  void set_lanes(const std::vector<ProfileEntry>& entries) {
    lanes = entries;
    LaneProfile = Profile{lanes.data(), int(lanes.size()), 0};
  }

  // One frame's key messages: the key-down of vk (when not 0), then the
  // character c (when not 0).
  static void type(uint8_t c, int vk = 0, bool ctrl = false) {
    clear_frame_keys();
    if (vk) FrameKeys[FrameKeyCount++] = KeyMessage{false, vk, ctrl, false};
    if (c) FrameKeys[FrameKeyCount++] = KeyMessage{true, c, ctrl, false};
    KeyEvent = FrameKeyCount > 0;
  }
  // One frame with the first key-down of a press of the key vk.
  static void press(int32_t vk) { type(0, vk); }
};

// The car stands still in first gear at point i, lane dm to the right of the
// centre line, lifted by its wheel radius, oriented with the point's frame.
void expect_at_point(const CarState& car, const TrackPoint& p, float lane, const std::string& what) {
  const float* f = p.frame;
  const float r = car.wheel_radius;
  EXPECT_NEAR(car.pos[0], p.pos[0] + lane * f[0] + r * f[1], 1e-3f) << what;
  EXPECT_NEAR(car.pos[1], p.pos[1] + lane * f[3] + r * f[4], 1e-3f) << what;
  EXPECT_NEAR(car.pos[2], p.pos[2] + lane * f[6] + r * f[7], 1e-3f) << what;
  for (int k = 0; k < 9; k++) EXPECT_EQ(car.orient[k], f[k]) << what;
  EXPECT_EQ(car.vel[2], 0.0f) << what;
  EXPECT_EQ(car.gear, 1) << what;
  EXPECT_NEAR(car.track.lateral, lane, 1e-2f) << what;
  EXPECT_NEAR(car.track.track_dist, p.dist, 1e-2f) << what;
}

// ---- Key messages through the input script ----------------------------------

struct KeyCase {
  const char* name;
  const char* script;  // frame 1 events
  int32_t marker_before;
  int32_t marker;      // Marker after the frame
  bool shows_marker;   // MarkerShowTime set to 4
};

TEST_F(Commands, MarkerKeysThroughTheInputScript) {
  const KeyCase cases[] = {
      {"numpad 5", "frame 1 vkey 0x65\n", 7, 5, true},
      {"Ctrl + numpad 5", "frame 1 keydown 0x1D\nframe 1 keydown 0x4C\nframe 1 char 5\n", 0, 15, true},
      {"Right Ctrl + numpad 0", "frame 1 keydown 0x9D\nframe 1 vkey 0x60\n", 0, 10, true},
      {"Ctrl released before the digit", "frame 1 keydown 0x1D\nframe 1 keyup 0x1D\nframe 1 vkey 0x69\n", 0, 9, true},
      {"m", "frame 1 char m\n", 2, 3, true},
      {"M", "frame 1 char M\n", 2, 3, true},
      {"n", "frame 1 char n\n", 2, 0, true},
      {"N", "frame 1 char N\n", 2, 0, true},
      {"Ctrl pressed and released around numpad 5 in one frame",
       "frame 1 keydown 0x1D\nframe 1 keydown 0x4C\nframe 1 keyup 0x4C\nframe 1 keyup 0x1D\n", 0, 15, true},
      {"every character of the frame counts", "frame 1 char m\nframe 1 char m\nframe 1 char x\n", 2, 4, true},
      {"a key-down that is no numpad digit", "frame 1 vkey 0x22\n", 2, 2, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Marker = c.marker_before;
    MarkerShowTime = 0.0f;
    ScriptedInput in(c.script);
    ASSERT_TRUE(in.loaded) << in.error;
    in.poll(0.01f);
    Cars[0].pos[0] = 1234.0f;  // a section jump would move the car
    handle_commands();
    EXPECT_EQ(Marker, c.marker);
    EXPECT_EQ(MarkerShowTime, c.shows_marker ? 4.0f : 0.0f);
    EXPECT_EQ(Cars[0].pos[0], 1234.0f) << "no section jump";
  }
}

TEST_F(Commands, MarkerThreeTimesThenReset) {
  ScriptedInput in("frame 1 char m\nframe 3 char m\nframe 4 char M\nframe 6 char n\n");
  ASSERT_TRUE(in.loaded) << in.error;
  const int32_t after[] = {1, 1, 2, 3, 3, 0, 0};
  for (int32_t expected : after) {
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(Marker, expected);
  }
}

// Switches: each case types one character or key with the state before it.
struct SwitchCase {
  const char* name;
  uint8_t c;
  int vk;
  bool accel_on, editor_on;
  int32_t index_before;
  // After:
  bool speedometer, accel, editor;
  int32_t index;
  bool measurement_cleared;
};

TEST_F(Commands, SwitchesAndEditorSelection) {
  const SwitchCase cases[] = {
      {"x", 'x', 0, false, false, 0, false, false, false, 0, false},
      {"X", 'X', 0, false, false, 0, false, false, false, 0, false},
      {"i on", 'i', 0, false, false, 0, true, true, false, 0, false},
      {"I off", 'I', 0, true, false, 0, true, false, false, 0, false},
      {"o with the measurement on", 'o', 0, true, false, 0, true, true, false, 0, true},
      {"O with the measurement off does nothing", 'O', 0, false, false, 0, true, false, false, 0, false},
      {"q on", 'q', 0, false, false, 5, true, false, true, 5, false},
      {"Q off", 'Q', 0, false, true, 5, true, false, false, 5, false},
      {"Page Up at 0 selects 32", 0, 0x21, false, true, 0, true, false, true, 32, false},
      {"Page Up at 7", 0, 0x21, false, true, 7, true, false, true, 6, false},
      {"Page Down at 32 selects 0", 0, 0x22, false, true, 32, true, false, true, 0, false},
      {"Page Down at 7", 0, 0x22, false, true, 7, true, false, true, 8, false},
      {"Page Down with the editor off", 0, 0x22, false, false, 7, true, false, false, 7, false},
      {"Page Down, then q in one frame", 'q', 0x22, false, false, 7, true, false, true, 7, false},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShowSpeedometer = true;
    AccelTestOn = c.accel_on;
    EditorOn = c.editor_on;
    EditIndex = c.index_before;
    Time100 = 9.0f;
    Speed40 = 180.0f;
    type(c.c, c.vk);
    handle_commands();
    EXPECT_EQ(ShowSpeedometer, c.speedometer);
    EXPECT_EQ(AccelTestOn, c.accel);
    EXPECT_EQ(EditorOn, c.editor);
    EXPECT_EQ(EditIndex, c.index);
    EXPECT_EQ(Time100 == 0.0f && Speed40 == 0.0f, c.measurement_cleared);
  }
}

// ---- The live editor ----------------------------------------------------------

TEST_F(Commands, EditorStepsTheSelectedParameterAndAppliesIt) {
  specs[0].Masse = 1300.0f;
  specs[0].ReifZposV = 13.3f;
  const struct {
    uint8_t c;
    float masse;
  } steps[] = {{'+', 1301}, {'-', 1300}, {'*', 1310}, {'/', 1300}, {'/', 1290}};
  EditorOn = true;
  EditIndex = 10;  // Masse, in steps of 1 kg
  for (const auto& s : steps) {
    type(s.c);
    handle_commands();
    EXPECT_EQ(specs[0].Masse, s.masse) << s.c;
    EXPECT_EQ(Cars[0].mass, s.masse) << "the set-up follows the parameter set";
  }
  EXPECT_EQ(specs[1].Masse, 0.0f) << "only the viewed car";

  // The step goes to the index chosen in the same frame.
  type('+', 0x21);
  handle_commands();
  EXPECT_EQ(EditIndex, 9);
  EXPECT_EQ(specs[0].DrehImp, 1.0f);

  EditorOn = false;
  type('+');
  handle_commands();
  EXPECT_EQ(specs[0].DrehImp, 1.0f) << "the editor's keys act only while it is shown";
}

// Auto-repeat of a held key sends a character message per repeat; a slow
// frame collects several. Each steps once; a frame without one steps nothing.
TEST_F(Commands, EveryRepeatedCharacterStepsOnce) {
  specs[0].Masse = 1300.0f;
  EditorOn = true;
  EditIndex = 10;
  ScriptedInput in("frame 1 char +\nframe 1 char +\nframe 1 char +\nframe 3 char +\nframe 4 char *\nframe 4 char -\n");
  ASSERT_TRUE(in.loaded) << in.error;
  for (float expected : {1303.0f, 1303.0f, 1304.0f, 1313.0f}) {
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(specs[0].Masse, expected);
  }
}

// ---- Flag keys ------------------------------------------------------------------

// Each press of a flag key acts once, on its first key-down: also a tap that
// goes down and up within one slow frame, and each of several taps in one
// frame; a held key's further key-downs (auto-repeat) and the frames it stays
// down do nothing. F5 needs a game controller: the script's wheel.
TEST_F(Commands, EveryPressOfAFlagKeyActsOnceAlsoWithinOneFrame) {
  ScriptedInput in(
      "frame 0 axis x 32768\n"
      "frame 1 keydown 0x20\nframe 1 keyup 0x20\n"  // D tapped within frame 1
      "frame 2 keydown 0x3F\nframe 2 keyup 0x3F\n"  // F5 tapped
      "frame 3 keydown 0x20\nframe 4 keydown 0x20\nframe 4 keydown 0x20\nframe 6 keyup 0x20\n"  // D held, repeating
      "frame 7 keydown 0x20\nframe 7 keyup 0x20\n"
      "frame 8 keydown 0x20\nframe 8 keyup 0x20\nframe 8 keydown 0x20\nframe 8 keyup 0x20\n"
      "frame 8 keydown 0x20\nframe 8 keyup 0x20\n"  // three taps in one frame
      "frame 9 keydown 0x3F\nframe 9 keyup 0x3F\n"
      "frame 10 keydown 0x2F\nframe 10 keyup 0x2F\n"   // V tapped: frozen
      "frame 11 keydown 0x13\nframe 11 keyup 0x13\n");  // R tapped: the car at the camera, going on
  ASSERT_TRUE(in.loaded) << in.error;
  ASSERT_EQ(Controller.InputMode, INPUT_MODE_CONTROLLER);
  const struct {
    bool debug;
    int32_t mode;
    bool frozen, sound_restart;
  } after[] = {{true, INPUT_MODE_CONTROLLER, false, false}, {true, INPUT_MODE_KEYBOARD, false, false},
               {false, INPUT_MODE_KEYBOARD, false, false},  {false, INPUT_MODE_KEYBOARD, false, false},
               {false, INPUT_MODE_KEYBOARD, false, false},  {false, INPUT_MODE_KEYBOARD, false, false},
               {true, INPUT_MODE_KEYBOARD, false, false},   {false, INPUT_MODE_KEYBOARD, false, false},
               {false, INPUT_MODE_CONTROLLER, false, false}, {false, INPUT_MODE_CONTROLLER, true, false},
               {false, INPUT_MODE_CONTROLLER, false, true}};
  for (size_t f = 0; f < sizeof after / sizeof after[0]; f++) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(DebugTextOn, after[f].debug);
    EXPECT_EQ(Controller.InputMode, after[f].mode);
    EXPECT_EQ(FreeCameraOn, after[f].frozen);
    EXPECT_EQ(EngineSoundRestart, after[f].sound_restart);
  }
}

TEST_F(Commands, F5WithoutAGameControllerLeavesTheKeyboardDriving) {
  ScriptedInput in("frame 1 keydown 0x3F\nframe 2 keyup 0x3F\nframe 3 vkey 0x74\n");
  ASSERT_TRUE(in.loaded) << in.error;
  for (int f = 1; f <= 3; f++) {
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(Controller.InputMode, INPUT_MODE_KEYBOARD) << "frame " << f;
  }
}

TEST_F(Commands, AFlagKeyHeldAcrossFramesOfTheScriptActsOnce) {
  ScriptedInput in("frame 1 keydown 0x20\nframe 4 keyup 0x20\nframe 6 keydown 0x20\n");
  ASSERT_TRUE(in.loaded) << in.error;
  const bool after[] = {true, true, true, true, true, false, false};
  for (bool expected : after) {
    in.poll(0.01f);
    handle_commands();
    EXPECT_EQ(DebugTextOn, expected);
  }
}

TEST_F(Commands, VFreezesWithTheFreeCameraAimedAtTheDriversCar) {
  Cars[0].pos[0] = 10.0f;
  Cars[0].pos[1] = 20.0f;
  Cars[0].pos[2] = 30.0f;
  press('V');
  handle_commands();
  EXPECT_TRUE(FreeCameraOn);
  EXPECT_EQ(FreeCamTarget[0], 10.0f);
  EXPECT_EQ(FreeCamTarget[1], 20.0f);
  EXPECT_EQ(FreeCamTarget[2], 30.0f);
  press('V');
  handle_commands();
  EXPECT_FALSE(FreeCameraOn);
}

TEST_F(Commands, F1PressedCyclesTheCameraExceptInTheFreeCamera) {
  // F1 acts on the poll's key state; V on its key-down message.
  const auto press_f1 = [](bool with_v) {
    if (with_v) press('V');
    else type(0);
    Controller.KeyFlags = KEY_FLAG_F1;
    Controller.KeyFlagsChanged = KEY_FLAG_F1;
  };
  CameraMode = 0;
  int seen[4];
  for (int i = 0; i < 4; i++) {
    press_f1(false);
    handle_commands();
    seen[i] = CameraMode;
    type(0);
    Controller.KeyFlagsChanged = 0;  // held: no change
    handle_commands();
    EXPECT_EQ(CameraMode, seen[i]);
  }
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 0);
  EXPECT_EQ(seen[3], 1);
  // V and F1 in one frame: the drive freezes and the camera mode stays; V and
  // F1 again: the drive goes on and the mode advances.
  press_f1(true);
  handle_commands();
  EXPECT_TRUE(FreeCameraOn);
  EXPECT_EQ(CameraMode, 1);
  press_f1(true);
  handle_commands();
  EXPECT_FALSE(FreeCameraOn);
  EXPECT_EQ(CameraMode, 2);
  CameraMode = 0;
}

// Ctrl + a numpad digit sets the marker + 10 with either Ctrl key. Left Ctrl
// is also the gear-down key (on its release); Right Ctrl shifts nothing, so
// the experimenter sets markers with Right Ctrl.
TEST_F(Commands, EitherCtrlKeySetsMarkersOnlyLeftCtrlAlsoShiftsDown) {
  const struct {
    const char* name;
    const char* ctrl;  // DirectInput code
    int16_t gear_after;
  } cases[] = {{"Right Ctrl", "0x9D", 3}, {"Left Ctrl", "0x1D", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = std::string("frame 1 keydown ") + c.ctrl + "\nframe 2 keydown 0x4C\nframe 3 keyup 0x4C\n" +
                               "frame 4 keyup " + c.ctrl + "\n";
    ScriptedInput in(script.c_str());
    ASSERT_TRUE(in.loaded) << in.error;
    Marker = 0;
    Cars[0].gear = 3;
    Cars[0].gear_count = 5;
    for (int f = 1; f <= 5; f++) {
      in.poll(0.01f);
      handle_commands();
      apply_driver_controls(&Cars[0], 1.0f, 1.0f);
    }
    EXPECT_EQ(Marker, 15);
    EXPECT_EQ(Cars[0].gear, c.gear_after);
  }
}

// ---- Back onto the road (R) ---------------------------------------------------------

TEST_F(Commands, RPutsTheCarOnTheCentreLineAtTheEvenPointAtOrBeforeItsCursor) {
  const struct {
    int32_t index, point;
  } cases[] = {{7, 6}, {6, 6}, {0, 0}, {99, 98}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Cars[0].track.index = c.index;
    Cars[0].vel[2] = 5.0f;
    EngineSoundRestart = false;
    press('R');
    handle_commands();
    expect_at_point(Cars[0], pts[size_t(c.point)], 0.0f, "R");
    EXPECT_TRUE(EngineSoundRestart);
  }
  // Again and again: at most one point back each time.
  Cars[0].track.index = 41;
  for (int32_t expected : {40, 40, 40}) {
    press('R');
    handle_commands();
    expect_at_point(Cars[0], pts[size_t(expected)], 0.0f, "R again");
  }
}

TEST_F(Commands, RInTheFreeCameraDropsTheCarAtTheCamera) {
  const TrackPoint& p = pts[40];
  // 2 m outside the road at point 40, 1.5 m up.
  Camera.CameraPos[0] = p.pos[0] + 20.0f * p.frame[0];
  Camera.CameraPos[1] = 15.0f;
  Camera.CameraPos[2] = p.pos[2] + 20.0f * p.frame[6];
  const float camera_x = Camera.CameraPos[0];
  const float orient[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};  // looking along -x
  for (int k = 0; k < 9; k++) Camera.CameraOrient[k] = orient[k];
  const float camera_z = Camera.CameraPos[2];
  FreeCameraOn = true;
  Cars[0].track.index = 38;
  press('R');
  handle_commands();
  EXPECT_FALSE(FreeCameraOn);
  EXPECT_EQ(Cars[0].pos[0], camera_x);
  EXPECT_EQ(Cars[0].pos[1], 15.0f);
  EXPECT_EQ(Cars[0].pos[2], camera_z);
  for (int k = 0; k < 9; k++) EXPECT_EQ(Cars[0].orient[k], orient[k]);
  EXPECT_EQ(Cars[0].vel[2], 0.0f);
  EXPECT_NEAR(Cars[0].track.track_dist, p.dist, 1.0f) << "the track search went from its old point to the camera";
  EXPECT_EQ(Camera.CameraPos[2], camera_z + 30.0f);
  EXPECT_TRUE(EngineSoundRestart);
}

// ---- Section jumps ------------------------------------------------------------------

TEST_F(Commands, SectionJumpsPlaceTheCar250mBeforeTheSectionStart) {
  const struct {
    const char* name;
    uint8_t key;
    int32_t section;
    float start;  // dm
    int point;
  } cases[] = {
      {"500 m: 250 m", '1', 1, 5000, 84},      // first point at or beyond 2500
      {"0 m: 250 m before the end", '3', 3, 0, 16},  // 2970 - 2500 = 470
      {"310 m: exactly on a point", '2', 2, 3100, 20},
      {"'0' is section 10", '0', 10, 2600, 4},
      {"beyond the track: the last point", '9', 9, 999990, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SectionStart[c.section] = c.start;
    Cars[0].ProfileLateral = 12.0f;
    EngineSoundRestart = false;
    type(c.key);
    handle_commands();
    expect_at_point(Cars[0], pts[size_t(c.point)], 0.0f, c.name);
    EXPECT_EQ(Cars[0].ProfileLateral, 0.0f);
    EXPECT_TRUE(EngineSoundRestart);
  }
}

TEST_F(Commands, ASectionJumpWithALeadCarPutsBothCarsInTheProfilesLane) {
  lead_car_on();
  set_lanes({{0.0f, 24.0f}, {1500.0f, -48.0f}, {2800.0f, 48.0f}});
  // Gap: the driver's car length 45 + AutoDist 200 = 245 dm.
  const struct {
    const char* name;
    bool closed;
    float start;
    int driver, lead;
    float lane;
  } cases[] = {
      {"500 m: 2500 and 2745", true, 5000, 84, 92, -48},
      {"the lane of the entry in force at the driver's target", true, 3000, 17, 25, 24},  // 500 and 745
      {"closed: a lead target past the end continues at the start", true, 2400, 96, 5, 48},  // 2870 + 245 - 2970
      {"closed: a section beyond the track", true, 999990, 99, 9, 48},  // from the last point, 2970 + 245
      // An open road has nothing before its beginning: the cars go there.
      {"open: a start before 250 m is the road's beginning", false, 2400, 0, 9, 24},  // 0 and 245
      {"open: a lead target past the end ends at the last point", false, 5370, 96, 99, 48},  // 2870 + 245
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_circle(c.closed);
    SectionStart[4] = c.start;
    type('4');
    handle_commands();
    expect_at_point(Cars[0], pts[size_t(c.driver)], c.lane, "driver");
    expect_at_point(Cars[1], pts[size_t(c.lead)], c.lane, "lead car");
    EXPECT_EQ(Cars[0].ProfileLateral, c.lane);
    EXPECT_EQ(Cars[1].ProfileLateral, c.lane);
  }
  // On an open road a section that starts beyond the end would put the cars
  // where the drive ends at once: they stay where they are.
  const float before[2] = {Cars[0].pos[2], Cars[1].pos[2]};
  SectionStart[4] = 999990;
  type('4');
  handle_commands();
  EXPECT_EQ(Cars[0].pos[2], before[0]);
  EXPECT_EQ(Cars[1].pos[2], before[1]);
}

TEST_F(Commands, NumpadDigitsNeverJump) {
  SectionStart[5] = 5000;
  Cars[0].pos[0] = 1234.0f;
  type('5', 0x65);
  handle_commands();
  EXPECT_EQ(Cars[0].pos[0], 1234.0f);
  EXPECT_EQ(Marker, 5);
  type('5');
  handle_commands();
  expect_at_point(Cars[0], pts[84], 0.0f, "the typed digit alone jumps");
}

// ---- Acceleration measurement ----------------------------------------------------------

TEST_F(Commands, TheAccelerationMeasurementTakesEachTimeOnceAtItsThreshold) {
  // Speeds (m/s) of successive 0.1 s frames and what the measurement holds after each.
  const struct {
    float v;
    float clock, t100, t200, t300;
  } frames[] = {
      {0.1f, 0.0f, 0, 0, 0},        // not moving yet
      {0.2f, 0.1f, 0, 0, 0},
      {27.77f, 0.2f, 0, 0, 0},      // 100 km/h needs more than 27.77
      {27.78f, 0.3f, 0.3f, 0, 0},
      {20.0f, 0.4f, 0.3f, 0, 0},    // slower again: the time stays
      {55.56f, 0.5f, 0.3f, 0.5f, 0},
      {83.34f, 0.6f, 0.3f, 0.5f, 0.6f},
      {0.05f, 0.0f, 0.3f, 0.5f, 0.6f},  // standing: the clock restarts, the times stay
      {std::nanf(""), 0.0f, 0.3f, 0.5f, 0.6f},
      {90.0f, 0.1f, 0.3f, 0.5f, 0.6f},
  };
  AccelTestOn = true;
  FrameTime = 0.1f;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.v);
    Cars[0].speed = f.v;
    handle_commands();
    EXPECT_NEAR(AccelClock, f.clock, 1e-5f);
    EXPECT_NEAR(Time100, f.t100, 1e-5f);
    EXPECT_NEAR(Time200, f.t200, 1e-5f);
    EXPECT_NEAR(Time300, f.t300, 1e-5f);
  }
  EXPECT_EQ(Speed40, 0.0f);

  // Speed40: the speed when the clock first reaches 40 s.
  AccelClock = 39.95f;
  Cars[0].speed = 50.0f;
  handle_commands();
  EXPECT_FLOAT_EQ(Speed40, 50.0f * 3.6f);
  Cars[0].speed = 60.0f;
  handle_commands();
  EXPECT_FLOAT_EQ(Speed40, 50.0f * 3.6f);

  // Off: nothing runs.
  AccelTestOn = false;
  const float clock = AccelClock;
  handle_commands();
  EXPECT_EQ(AccelClock, clock);
}

}  // namespace
