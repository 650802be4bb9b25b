// The cameras: the driver's eye, bonnet and chase positions, the chase
// anchor's lag and its zero-distance case, and the free camera's mouse modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/camera.h"
#include "app/config.h"
#include "graphics/device.h"
#include "input/controllers.h"
#include "vehicle/car_state.h"
#include "common/vecmath.h"

namespace {

void column(const float m[9], int c, float out[3]) {
  out[0] = m[c];
  out[1] = m[3 + c];
  out[2] = m[6 + c];
}

struct CameraTest : testing::Test {
  void SetUp() override {
    memset(&Cars[0], 0, sizeof Cars[0]);
    CarCount = 1;
    reset_cameras();
    Controller.MouseDX = Controller.MouseDY = 0;
    Controller.MouseButtons = 0;
    CarState& c = Cars[0];
    const float cam[6] = {60, 15, 0, 0, 9, -2};  // chase 6 m behind, 1.5 m up; eye 0.9 m up, 0.2 m back
    memcpy(c.cockpit_cam, cam, sizeof cam);
  }
  void TearDown() override {
    CarCount = 0;
    CameraMode = 0;
  }
  // The car at p heading by yaw (radians from +z towards +x), pitched slightly.
  void place(float x, float y, float z, float yaw, float pitch = 0.0f) {
    CarState& c = Cars[0];
    c.pos[0] = x;
    c.pos[1] = y;
    c.pos[2] = z;
    euler_rotation(pitch, yaw, 0, c.orient);
  }
};

TEST_F(CameraTest, EyeAndBonnetSitOnTheCarAndTurnWithIt) {
  const struct {
    int mode;
    float up, forward;
  } cases[] = {{0, 9, -2}, {2, 7.5f, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CameraMode = c.mode;
    place(100, 20, -50, 0.5f, 0.1f);
    update_follow_camera(0);
    const CarState& car = Cars[0];
    float up[3], fwd[3];
    column(car.orient, 1, up);
    column(car.orient, 2, fwd);
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(Camera.CameraPos[k], car.pos[k] + c.up * up[k] + c.forward * fwd[k], 1e-4f) << k;
    for (int k = 0; k < 9; k++) EXPECT_EQ(Camera.CameraOrient[k], car.orient[k]);
  }
}

TEST_F(CameraTest, OtherModesAndOtherSlotsLeaveTheCameraAlone) {
  place(100, 20, -50, 0.5f);
  float before[3];
  memcpy(before, Camera.CameraPos, sizeof before);
  CameraMode = 3;
  update_follow_camera(0);
  CameraMode = 0;
  update_follow_camera(1);  // no car in slot 1
  for (int k = 0; k < 3; k++) EXPECT_EQ(Camera.CameraPos[k], before[k]);
}

TEST_F(CameraTest, ChaseAnchorIsDraggedToItsDistanceAndLagsInTurns) {
  CameraMode = 1;
  place(0, 5, 0, 0);
  CarState& car = Cars[0];
  const float start_anchor[3] = {0, 5, -1};  // one unit behind, as the placement leaves it
  memcpy(car.chase_anchor, start_anchor, sizeof start_anchor);
  update_follow_camera(0);
  // Straight behind at 60 units, at the car's height; the camera 15 above it
  // looking level at the car.
  EXPECT_NEAR(car.chase_anchor[0], 0, 1e-4f);
  EXPECT_NEAR(car.chase_anchor[1], 5, 1e-4f);
  EXPECT_NEAR(car.chase_anchor[2], -60, 1e-4f);
  EXPECT_NEAR(Camera.CameraPos[1], 20, 1e-4f);
  float view[3];
  column(Camera.CameraOrient, 2, view);
  EXPECT_NEAR(view[0], 0, 1e-5f);
  EXPECT_NEAR(view[1], 0, 1e-5f);
  EXPECT_NEAR(view[2], 1, 1e-5f);

  // Round a right-hand curve of radius 300 in steps of 10 units: the anchor
  // stays 60 units away, but the camera looks at the car from where the car
  // came from, not straight along its new heading.
  const float R = 300.0f;
  float lag = 0;
  for (int i = 1; i <= 40; i++) {
    float a = 10.0f * float(i) / R;  // heading turned so far
    place(R - R * std::cos(a), 5, R * std::sin(a), a);
    update_follow_camera(0);
    float dx = car.chase_anchor[0] - car.pos[0], dz = car.chase_anchor[2] - car.pos[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 60.0f, 1e-3f);
    EXPECT_EQ(car.chase_anchor[1], car.pos[1]);
    column(Camera.CameraOrient, 2, view);
    float heading[3];
    column(car.orient, 2, heading);
    lag = std::atan2(heading[0], heading[2]) - std::atan2(view[0], view[2]);
    EXPECT_GE(lag, 0.0f);  // the view turns later than the car
  }
  EXPECT_GT(lag, 0.05f);
  // On a straight after the curve the lag dies away.
  float a = 400.0f / R;
  float fx = std::sin(a), fz = std::cos(a);
  for (int i = 1; i <= 60; i++) {
    float s = 10.0f * float(i);
    place(R - R * std::cos(a) + s * fx, 5, R * std::sin(a) + s * fz, a);
    update_follow_camera(0);
  }
  column(Camera.CameraOrient, 2, view);
  EXPECT_NEAR(std::atan2(view[0], view[2]), a, 1e-3f);
}

TEST_F(CameraTest, ChaseWithZeroDistanceKeepsThePreviousCamera) {
  CameraMode = 1;
  place(10, 5, 10, 0.3f);
  Cars[0].cockpit_cam[0] = 0;
  Cars[0].chase_anchor[0] = 10;
  Cars[0].chase_anchor[2] = 9;
  const float pos[3] = {1, 2, 3};
  memcpy(Camera.CameraPos, pos, sizeof pos);
  float orient[9];
  memcpy(orient, Camera.CameraOrient, sizeof orient);
  update_follow_camera(0);
  for (int k = 0; k < 3; k++) EXPECT_EQ(Camera.CameraPos[k], pos[k]);
  for (int k = 0; k < 9; k++) EXPECT_EQ(Camera.CameraOrient[k], orient[k]);
  EXPECT_EQ(Cars[0].chase_anchor[0], 10);
  EXPECT_TRUE(std::isfinite(Cars[0].chase_anchor[2]));
}

struct FreeCameraTest : CameraTest {
  void aim(float x, float y, float z, const float target[3]) {
    Camera.CameraPos[0] = x;
    Camera.CameraPos[1] = y;
    Camera.CameraPos[2] = z;
    memcpy(FreeCamTarget, target, 3 * sizeof(float));
    const float d[3] = {target[0] - x, target[1] - y, target[2] - z};
    orientation_from_direction(d, Camera.CameraOrient);
    FreeCameraOn = true;
  }
  void mouse(int dx, int dy, uint32_t buttons) {
    Controller.MouseDX = dx;
    Controller.MouseDY = dy;
    Controller.MouseButtons = buttons;
    update_free_camera();
  }
  float distance() const {
    const float d[3] = {FreeCamTarget[0] - Camera.CameraPos[0], FreeCamTarget[1] - Camera.CameraPos[1],
                        FreeCamTarget[2] - Camera.CameraPos[2]};
    return vec3_length(d);
  }
};

TEST_F(FreeCameraTest, TurningOnAimsAtTheDriversCar) {
  place(40, 5, 70, 0);
  toggle_free_camera();
  EXPECT_TRUE(FreeCameraOn);
  EXPECT_EQ(FreeCamTarget[0], 40);
  EXPECT_EQ(FreeCamTarget[2], 70);
  toggle_free_camera();
  EXPECT_FALSE(FreeCameraOn);
}

TEST_F(FreeCameraTest, StillMouseKeepsTheCameraAimedAtTheStoredDistance) {
  const float target[3] = {0, 0, 0};
  aim(0, 100, -400, target);
  mouse(0, 0, 0);
  float r = distance();
  EXPECT_NEAR(FreeCamDistance, r, 1e-3f);
  float pos[3];
  memcpy(pos, Camera.CameraPos, sizeof pos);
  for (int i = 0; i < 5; i++) mouse(0, 0, 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(Camera.CameraPos[k], pos[k], 1e-2f);
  float view[3];
  column(Camera.CameraOrient, 2, view);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(view[k], (target[k] - Camera.CameraPos[k]) / r, 1e-4f);
  // An orbit keeps the stored distance.
  mouse(50, 0, 0);
  EXPECT_NEAR(distance(), r, 1e-2f);
}

TEST_F(FreeCameraTest, ZoomStopsAtOneUnit) {
  const float target[3] = {0, 0, 0};
  aim(0, 10, -30, target);
  mouse(0, -300, 1);  // (1 - 0.75) x r
  EXPECT_NEAR(distance(), 0.25f * std::sqrt(1000.0f), 1e-3f);
  mouse(0, -1000, 1);  // below 1 unit: held at 1
  EXPECT_NEAR(distance(), 1.0f, 1e-4f);
  EXPECT_NEAR(FreeCamDistance, 1.0f, 1e-4f);
}

TEST_F(FreeCameraTest, PanMovesTheTargetSoTheNextOrbitTurnsAboutTheNewPoint) {
  const float target[3] = {0, 0, 0};
  aim(0, 0, -100, target);
  mouse(80, 0, 2);  // 10 units along the lateral axis (+x here)
  EXPECT_NEAR(FreeCamTarget[0], 10, 1e-4f);
  EXPECT_NEAR(Camera.CameraPos[0], 10, 1e-4f);
  float r = distance();
  mouse(40, 0, 0);
  EXPECT_NEAR(distance(), r, 1e-2f);
  EXPECT_NEAR(FreeCamTarget[0], 10, 1e-4f);
  float view[3];
  column(Camera.CameraOrient, 2, view);
  EXPECT_NEAR(view[0], (FreeCamTarget[0] - Camera.CameraPos[0]) / r, 1e-4f);
}

TEST_F(FreeCameraTest, DollyAndLookAround) {
  const float target[3] = {0, 0, 0};
  aim(0, 0, -100, target);
  mouse(0, -80, 4);  // dolly 10 units forward, target too
  EXPECT_NEAR(Camera.CameraPos[2], -90, 1e-4f);
  EXPECT_NEAR(FreeCamTarget[2], 10, 1e-4f);
  mouse(100, 0, 3);  // turn 0.2 rad about the vertical; the target follows the view
  float view[3];
  column(Camera.CameraOrient, 2, view);
  EXPECT_NEAR(std::atan2(view[0], view[2]), 0.2f, 1e-4f);
  EXPECT_NEAR(FreeCamTarget[0], Camera.CameraPos[0] + 100 * view[0], 1e-3f);
}

}  // namespace
