// Set-up values derived from a small hand-made car, creation and placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "car_files.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "cars/car_setup.h"
#include "graphics/mesh.h"
#include "vehicle/car_state.h"

// A small car: torque 100, 200, 300 N m at 0, 500, 1000 rpm, then 0, then 50
// at 2000 rpm; the torque factor halves it.
static CarSpec small_car() {
  // Value-initialising with {} leaves every field not set below at zero, so NmKurve[3] is 0 and
  // the torque table ends there; NmKurve[5..14] are zero as well.
  CarSpec s{};
  strcpy(s.Name, "small");
  s.ReifXposV = 7.0f;
  s.ReifXposH = 7.5f;
  s.ReifZposV = 14.0f;
  s.ReifZposH = -12.0f;
  s.ReifRadius = 3.0f;
  s.FederMin = 2.0f;
  s.FederMax = 5.0f;
  s.Daempfer = 1500.0f;
  s.FederCof = 30000.0f;
  s.Stabi = 0.3f;
  s.NmKurve[0] = 100.0f;
  s.NmKurve[1] = 200.0f;
  s.NmKurve[2] = 300.0f;
  s.NmKurve[4] = 50.0f;
  s.NmKurve[15] = 999.0f;  // the last entry never counts
  // Gang2 becomes -1, 0, 1 … 6, and the tests expect each entry times HintAchs 4: -1 × 4 = -4 for
  // reverse and 6 × 4 = 24 for entry 7.
  for (int k = 0; k < 8; k++) s.Gang2[k] = float(k) - 1.0f;
  s.DrehzahlMax = 6000.0f;
  s.NMStep = 500.0f;
  s.HintAchs = 4.0f;
  s.GangZahl = 5;
  s.DrehImp = 1100.0f;
  s.LuftWider = 0.35f;
  s.Masse = 1200.0f;
  s.Grip2 = 1.5f;
  s.GripHX2 = 1.2f;
  s.GewichtV = 60;
  s.Antrieb = 2;
  s.SperrDiff = 80;
  s.SchwpHoc2 = 2.5f;
  s.SchlupfV = 0.8f;
  s.SchlupfH = 0.7f;
  s.SchRedV = 120;
  s.SchRedH = 70;
  s.Sound0 = 3000.0f;
  s.VcamWert1 = 40.0f;
  s.VcamWert2 = 12.0f;
  s.VcamWert3 = 1.0f;
  s.VcamWert4 = 2.0f;
  s.VcamWert5 = 11.0f;
  s.VcamWert6 = 3.0f;
  s.NMFaktFun = 50;
  return s;
}

// Builds a fresh car in slot with scale 1 and no body mesh, so the default body box is used.
static std::unique_ptr<CarState> set_up(CarSpec* spec, int slot) {
  auto car = std::make_unique<CarState>();
  car->spec = spec;
  car->slot = slot;
  car->scale = 1.0f;
  car->body_mesh = -1;
  // Seeded before apply_car_spec because the tests show the spec's DrehzahlMax survives when the
  // torque table starts with zero.
  car->rpm_limit = spec->DrehzahlMax;
  apply_car_spec(car.get());
  return car;
}

TEST(CarSetup, TorqueCurveLimitAndFrictionCompensation) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 0);
  // Scaled by 50 %: 50, 100, 150, 0, 25. Peak p = 150 N m.
  EXPECT_FLOAT_EQ(car->clutch_capacity, 300.0f);
  // The clutch capacity above is 300, twice the scaled peak p of 150.
  EXPECT_NEAR(car->engine_inertia, 0.0525f, 1e-7);
  EXPECT_NEAR(car->engine_friction, 0.075f, 1e-7);
  // The table ends at entry 3: 3 x 500 rpm.
  EXPECT_FLOAT_EQ(car->rpm_limit, 1500.0f);
  // Entry i is raised by i x 500 rpm x 0.075 x 0.10471204 = i x 3.9267015 N m.
  EXPECT_NEAR(car->torque_curve[0], 50.0f, 1e-4);
  // Entry 1 is 100 + 3.9267015; entry 2 is 150 + 2 × 3.9267015 = 157.85340.
  EXPECT_NEAR(car->torque_curve[1], 103.92670f, 1e-4);
  EXPECT_NEAR(car->torque_curve[2], 157.85340f, 1e-4);
  // A zero entry stays exactly zero and is not raised, hence EXPECT_EQ rather than a tolerance.
  EXPECT_EQ(car->torque_curve[3], 0.0f);
  // Entry 4 comes after the zero gap and is still raised: 25 + 4 × 3.9267015 = 40.706806.
  EXPECT_NEAR(car->torque_curve[4], 40.70681f, 1e-4);
  // The spec held 999 here, yet the set-up value is zero.
  EXPECT_EQ(car->torque_curve[15], 0.0f);
  EXPECT_FLOAT_EQ(car->rpm_step, 500.0f);
  EXPECT_FLOAT_EQ(car->gear_ratio[0], -4.0f);  // reverse: -1 x 4
  EXPECT_FLOAT_EQ(car->gear_ratio[1], 0.0f);   // neutral
  EXPECT_FLOAT_EQ(car->gear_ratio[7], 24.0f);
  EXPECT_EQ(car->drive_type, 2);
  // SperrDiff 80 becomes the fraction 0.8.
  EXPECT_FLOAT_EQ(car->diff_lock, 0.8f);
  EXPECT_EQ(car->gear_count, 5);
}

// With a zero first entry the table gives no end, so the 6000 rpm seeded from DrehzahlMax by
// set_up stays in place.
TEST(CarSetup, TableStartingAtZeroKeepsTheFileLimit) {
  CarSpec spec = small_car();
  spec.NmKurve[0] = 0.0f;
  auto car = set_up(&spec, 0);
  EXPECT_FLOAT_EQ(car->rpm_limit, 6000.0f);
}

// Re-applying does not re-seed rpm_limit, so when the edited table starts with zero the 1500 rpm
// from the first apply carries over instead of 6000.
TEST(CarSetup, EditThatEmptiesTheTableKeepsTheLastLimit) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 0);
  ASSERT_FLOAT_EQ(car->rpm_limit, 1500.0f);
  spec.NMFaktFun = 0;  // live edit: no torque left, the table now starts with zero
  apply_car_spec(car.get());
  EXPECT_FLOAT_EQ(car->rpm_limit, 1500.0f);
}

TEST(CarSetup, GeometryMassAndTyres) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 0);
  // Centre of gravity: 60 % of the weight on the front axle at z 14, rear at -12:
  // 0.4 x -12 + 0.6 x 14 = 3.6; height 2.5.
  EXPECT_FLOAT_EQ(car->cog[0], 0.0f);
  EXPECT_FLOAT_EQ(car->cog[1], 2.5f);
  EXPECT_NEAR(car->cog[2], 3.6f, 1e-5);
  // GewichtV 60 is stored as the fraction 0.6.
  EXPECT_FLOAT_EQ(car->front_share, 0.6f);
  EXPECT_FLOAT_EQ(car->mount_front[0], 7.0f);
  EXPECT_FLOAT_EQ(car->mount_front[2], 14.0f);
  EXPECT_FLOAT_EQ(car->mount_rear[0], 7.5f);
  EXPECT_FLOAT_EQ(car->mount_rear[2], -12.0f);
  EXPECT_FLOAT_EQ(car->spring_min, 2.0f);
  EXPECT_FLOAT_EQ(car->spring_max, 5.0f);
  EXPECT_FLOAT_EQ(car->spring_rate, 30000.0f);
  EXPECT_FLOAT_EQ(car->damping, 1500.0f);
  EXPECT_FLOAT_EQ(car->anti_roll, 0.3f);
  EXPECT_FLOAT_EQ(car->mass, 1200.0f);
  EXPECT_FLOAT_EQ(car->inertia, 1100.0f);
  EXPECT_FLOAT_EQ(car->grip, 1.5f);
  EXPECT_FLOAT_EQ(car->aero_grip, 1.2f);
  EXPECT_FLOAT_EQ(car->air_drag, 0.35f);
  EXPECT_FLOAT_EQ(car->wheel_radius, 3.0f);
  EXPECT_FLOAT_EQ(car->slip_front, 0.8f);
  EXPECT_FLOAT_EQ(car->slip_rear, 0.7f);
  // The integer SchRedV and SchRedH come through as floats 120 and 70.
  EXPECT_FLOAT_EQ(car->fade_front, 120.0f);
  EXPECT_FLOAT_EQ(car->fade_rear, 70.0f);
  EXPECT_FLOAT_EQ(car->sound_rpm, 3000.0f);
  const float cam[6] = {40, 12, 1, 2, 11, 3};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(car->cockpit_cam[i], cam[i]);
}

// Slot 1 gets 0.273 and 0.215 no matter what SchlupfV 0.8 and SchlupfH 0.7 say; slot 0 takes the
// spec values, as the previous test shows.
TEST(CarSetup, OtherCarsUseFixedSlipValues) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 1);
  EXPECT_FLOAT_EQ(car->slip_front, 0.273f);
  EXPECT_FLOAT_EQ(car->slip_rear, 0.215f);
}

// With body_mesh -1 the box is the built-in default, and all comparisons are exact because the
// bounds are sums of binary fractions.
TEST(CarSetup, DefaultBodyBoxCornersHullAndRadius) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 0);
  const float lo[3] = {-8.75f, 0.0f, -22.875f}, hi[3] = {8.75f, 10.25f, 22.75f};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(car->box_min[k], lo[k]);
    EXPECT_EQ(car->box_max[k], hi[k]);
  }
  // Corners 0–3 lie on the floor and 4–7 on the roof, both in the order (+x,+z), (+x,-z), (-x,-z),
  // (-x,+z).
  const float corners[8][3] = {{8.75f, 0, 22.75f},      {8.75f, 0, -22.875f},      {-8.75f, 0, -22.875f},
                               {-8.75f, 0, 22.75f},     {8.75f, 10.25f, 22.75f},   {8.75f, 10.25f, -22.875f},
                               {-8.75f, 10.25f, -22.875f}, {-8.75f, 10.25f, 22.75f}};
  for (int c = 0; c < 8; c++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(car->box_corner[c][k], corners[c][k]) << "corner " << c;
  // The hull holds the four floor corners and two roof points 4 units behind the front: 22.75 - 4
  // = 18.75.
  const float hull[6][3] = {{-8.75f, 0, 22.75f},  {8.75f, 0, 22.75f},          {-8.75f, 0, -22.875f},
                            {8.75f, 0, -22.875f}, {-8.75f, 10.25f, 18.75f},    {8.75f, 10.25f, 18.75f}};
  for (int h = 0; h < 6; h++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(car->hull_point[h][k], hull[h][k]) << "hull point " << h;
  // Farthest corner (8.75, 10.25, -22.875): sqrt(704.890625).
  EXPECT_NEAR(car->radius, 26.549776f, 1e-4);
}

// Borrows the last MeshTable slot and checks it is empty first, so no real mesh is overwritten.
TEST(CarSetup, BodyMeshBoxReplacesTheDefaultBox) {
  CarSpec spec = small_car();
  Mesh body{};
  const float lo[3] = {-9.0f, -1.0f, -20.0f}, hi[3] = {9.0f, 12.0f, 24.0f};
  for (int k = 0; k < 3; k++) {
    body.box_min[k] = lo[k];
    body.box_max[k] = hi[k];
  }
  const int32_t handle = MeshTableSize - 1;
  ASSERT_EQ(MeshTable[handle], nullptr);
  MeshTable[handle] = &body;
  // Built by hand because set_up would force body_mesh to -1.
  auto car = std::make_unique<CarState>();
  car->spec = &spec;
  car->scale = 1.0f;
  car->body_mesh = handle;
  apply_car_spec(car.get());
  // Cleared right after the apply so the table never keeps a pointer to this stack Mesh once the
  // test returns, even if a check fails.
  MeshTable[handle] = nullptr;
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(car->box_min[k], lo[k]);
    EXPECT_EQ(car->box_max[k], hi[k]);
  }
  EXPECT_EQ(car->box_corner[6][0], -9.0f);  // (min x, max y, min z)
  EXPECT_EQ(car->box_corner[6][1], 12.0f);
  EXPECT_EQ(car->box_corner[6][2], -20.0f);
  EXPECT_EQ(car->hull_point[4][2], 20.0f);  // roof line 4 units behind the front
  // The farthest corner is (9, 12, 24), because 24 is larger than 20 and 12 larger than 1: 81 +
  // 144 + 576.
  EXPECT_NEAR(car->radius, std::sqrt(81.0f + 144.0f + 576.0f), 1e-4);
}

// A wheel width is the mesh's box_max[0], 2.25, which is larger than the 1.5 of the mesh's lower
// bound; handle -1 and the one-past-the-end handle MeshTableSize both fall back to 1.
TEST(CarSetup, WheelWidthsComeFromTheWheelMeshesOrAreOne) {
  CarSpec spec = small_car();
  Mesh wheel{};
  wheel.box_min[0] = -1.5f;
  wheel.box_max[0] = 2.25f;
  const int32_t handle = MeshTableSize - 1;
  ASSERT_EQ(MeshTable[handle], nullptr);
  MeshTable[handle] = &wheel;
  auto car = std::make_unique<CarState>();
  car->spec = &spec;
  car->scale = 1.0f;
  car->body_mesh = -1;
  const int32_t meshes[4] = {handle, -1, handle, MeshTableSize};  // out of the table: no mesh
  for (int w = 0; w < 4; w++) car->wheel_mesh[w] = meshes[w];
  apply_car_spec(car.get());
  MeshTable[handle] = nullptr;
  const float expected[4] = {2.25f, 1.0f, 2.25f, 1.0f};  // the mesh's largest x; 1 without a mesh
  for (int w = 0; w < 4; w++) EXPECT_EQ(car->wheel_width[w], expected[w]) << w;
}

// create_car fills the global Cars[1]; the work folder holds no assets, so every loader reports a
// failure, yet create_car still returns true.
TEST(CarSetup, CreateCarStartValues) {
  WorkDir w;
  CarSpec spec = small_car();
  // Capture begins before create_car so the "Loading car" line is caught as well; the wheel file
  // names are RadModell plus _vl, _vr, _hl and _hr.
  testing::internal::CaptureStderr();
  strcpy(spec.RadModell, "rad");
  ASSERT_TRUE(create_car(1, &spec));
  std::string out = testing::internal::GetCapturedStderr();
  // Missing assets: each loader's own message, in loading order.
  EXPECT_EQ(out,
            "Loading car: \"small\"\n"
            "Loading Object \"Autos\\small\\small.mox\" failed !\n"
            "Loading Object \"Autos\\small\\rad_vl.mox\" failed !\n"
            "Loading Object \"Autos\\small\\rad_vr.mox\" failed !\n"
            "Loading Object \"Autos\\small\\rad_hl.mox\" failed !\n"
            "Loading Object \"Autos\\small\\rad_hr.mox\" failed !\n"
            " Loading \"shdw.tga\" failed !\n");
  const CarState& car = Cars[1];
  EXPECT_EQ(car.spec, &spec);
  EXPECT_EQ(car.slot, 1);
  EXPECT_EQ(car.body_mesh, -1);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(car.wheel_mesh[i], -1);
    EXPECT_EQ(car.skid_voice[i], -1);
    EXPECT_FLOAT_EQ(car.wheel_load[i], 1.0f);
  }
  EXPECT_EQ(car.shadow_tex, nullptr);
  EXPECT_EQ(car.engine_sound, -1);
  EXPECT_EQ(car.engine_set, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_EQ(car.orient[k], identity[k]);
  EXPECT_FLOAT_EQ(car.scale, 1.0f);
  EXPECT_EQ(car.gear, 1);
  // The start values match what place_car sets (gear 1, rpm 1000), and rpm_limit 1500 comes from
  // the torque table as in the first test.
  EXPECT_FLOAT_EQ(car.rpm, 1000.0f);
  EXPECT_FLOAT_EQ(car.grip_min, 1.0f);
  EXPECT_FLOAT_EQ(car.rpm_limit, 1500.0f);
  EXPECT_FLOAT_EQ(car.slip_front, 0.273f);
  EXPECT_EQ(car.AimBlend, 0.0f);
}

// apply_car_spec may be called again on a live car: it refreshes the derived values such as mass
// and leaves velocity, rpm and gear as they were.
TEST(CarSetup, ReapplyingAfterAnEditLeavesTheMotionAlone) {
  CarSpec spec = small_car();
  auto car = set_up(&spec, 0);
  car->vel[2] = 20.0f;
  car->rpm = 4000.0f;
  car->gear = 3;
  spec.Masse = 1300.0f;
  apply_car_spec(car.get());
  EXPECT_FLOAT_EQ(car->mass, 1300.0f);
  EXPECT_FLOAT_EQ(car->vel[2], 20.0f);
  EXPECT_FLOAT_EQ(car->rpm, 4000.0f);
  EXPECT_EQ(car->gear, 3);
}

// Both slots are run because the one difference is Checkpoint: 0 in slot 0, the current track
// distance in slot 1.
TEST(CarSetup, PlacingStopsTheCarAndHoldsTheBrake) {
  CarSpec spec = small_car();
  for (int slot = 0; slot < 2; slot++) {
    auto car = set_up(&spec, slot);
    car->vel[0] = 5.0f;
    car->ang_vel[1] = 1.0f;
    car->gear = 4;
    car->rpm = 5000.0f;
    car->clutch = 1.0f;
    car->throttle = 1.0f;
    car->brake = 0.0f;
    car->steer_target = 0.5f;
    car->brake_glow = 1.0f;
    car->wheel_spin[2] = 30.0f;
    car->StallTimer = 3.0f;
    car->susp_len[0] = 4.0f;
    car->track.track_dist = 1234.0f;
    car->track.lateral = 6.0f;
    // Rotated a quarter turn: forward is world +x.
    const float orient[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    // The arguments are position x, y, z, the orientation matrix, and the track index that the
    // test expects in both track cursors.
    place_car(car.get(), 10.0f, 2.0f, 30.0f, orient, 7);
    EXPECT_EQ(car->pos[0], 10.0f);
    EXPECT_EQ(car->prev_pos[2], 30.0f);
    EXPECT_EQ(car->orient[2], 1.0f);
    // 10 - 1 = 9: the anchor is the position minus the forward column, which holds 1 in x here.
    EXPECT_EQ(car->chase_anchor[0], 9.0f);  // one unit behind along forward
    EXPECT_EQ(car->chase_anchor[1], 2.0f);
    EXPECT_EQ(car->chase_anchor[2], 30.0f);
    EXPECT_EQ(car->track.index, 7);  // no track loaded: the cursor keeps the rest
    EXPECT_EQ(car->pilot_track.index, 7);
    EXPECT_EQ(car->TargetLateral, 6.0f);
    EXPECT_EQ(car->LateralAim, 6.0f);
    EXPECT_EQ(car->StallTimer, 0.0f);
    EXPECT_EQ(car->Checkpoint, slot == 0 ? 0.0f : 1234.0f);
    EXPECT_EQ(car->vel[0], 0.0f);
    EXPECT_EQ(car->ang_vel[1], 0.0f);
    EXPECT_EQ(car->gear, 1);
    EXPECT_EQ(car->rpm, 1000.0f);
    EXPECT_EQ(car->clutch, 0.0f);
    EXPECT_EQ(car->throttle, 0.0f);
    // The car is left with the brake full on and HoldTimer at 2 rather than rolling free.
    EXPECT_EQ(car->brake, 1.0f);
    EXPECT_EQ(car->steer_target, 0.0f);
    EXPECT_EQ(car->brake_glow, 0.0f);
    EXPECT_EQ(car->wheel_spin[2], 0.0f);
    EXPECT_EQ(car->HoldTimer, 2.0f);
    EXPECT_EQ(car->susp_len[0], 4.0f);  // suspension is not reset
  }
}
