// The keyboard commands end to end: one scripted headless drive on the sample
// world (markers, section jumps with a lead car, the live editor writing the
// car file, screenshots, back onto the road, the frozen simulation and the
// car dropped at the free camera), read back from the drive log and the files
// written; and the acceleration measurement of the sample car against
// cartest's figure.
#include "app/commands.h"
#include "app/config.h"
#include "app/session.h"
#include "app/session_cars.h"
#include "app/car_placement.h"
#include "app/autopilot.h"
#include "app/simulation.h"
#include "cars/car_catalogue.h"
#include "cars/car_params.h"
#include "cars/car_spec.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "support/scripted_input.h"
#include "track/track.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

#include "commands_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Distance of the last track point of the sample world (m): the track length.
double sample_track_length(const TempDir& world) {
  std::string trk = read_file_bytes(world.file("Scenarios/Vexar/Tracks/Vexar_01.trk"));
  if (trk.size() < 16) return -1;
  int32_t n;
  std::memcpy(&n, trk.data(), 4);
  size_t at = 16 + size_t(n - 1) * 64 + 12;
  if (n <= 0 || trk.size() < at + 4) return -1;
  float dist;
  std::memcpy(&dist, trk.data() + at, 4);
  return dist * 0.1;
}

// The car file with the second value of its "#REIF" line (ReifXposH) raised by
// one editor step of 0.01, written as the car file writer writes numbers.
std::string with_rear_track_stepped(const std::string& file) {
  size_t line = file.find("#REIF\r\n") + 7;
  size_t first = file.find(',', line) + 1, second = file.find(',', first);
  float v = std::strtof(file.substr(first, second - first).c_str(), nullptr);
  return file.substr(0, first) + format_param_float(v + 1 * 0.01f) + file.substr(second);
}

TEST(CommandsDrive, AScriptedDriveOfEveryCommandOnTheSampleWorld) {
  TempDir world;
  std::string error;
  ASSERT_TRUE(make_sample_world(world, &error)) << error;
  ASSERT_TRUE(set_setting(world, "Config.ini", "FuehrAuto", "1"));
  ASSERT_TRUE(set_setting(world, "Strecken.ini", "Strecke3", "0"));
  // The lane profile: lane 4 (+2.4 m) from the start, lane 1 (-4.8 m) from 400 m before the end.
  world.write("SpurProfile.txt", "0,4\r\n-400,1\r\n");
  const std::string car_file = read_file_bytes(world.file("Autos/kzl/kzl.txt"));
  const double length = sample_track_length(world);
  ASSERT_GT(length, 1000.0);

  world.write("s.txt",
              "frame 5 keydown 0x1D\n"                   // Ctrl held
              "frame 6 keydown 0x4C\nframe 6 char 5\n"   // numpad 5, which also types its digit
              "frame 7 keyup 0x4C\nframe 8 keyup 0x1D\n"
              "frame 10 vkey 0x65\n"                     // numpad 5 alone
              "frame 12 char n\nframe 14 char m\nframe 16 char m\nframe 18 char M\nframe 20 char n\n"
              "frame 25 char 3\n"                        // section 3 starts at 0 m
              "frame 30 char 1\n"                        // section 1 starts at 500 m
              "frame 35 char q\nframe 36 vkey 0x22\nframe 37 char +\nframe 38 char s\nframe 39 char q\n"
              "frame 40 keydown 0x19\nframe 41 keyup 0x19\nframe 43 keydown 0x19\nframe 44 keyup 0x19\n"
              "frame 50 keydown 0x13\nframe 51 keyup 0x13\n"  // R: back onto the centre line
              "frame 55 keydown 0x2F\nframe 56 keyup 0x2F\n"  // V: frozen from frame 55
              "frame 60 button 2 down\nframe 60 mouse 400 0\nframe 61 button 2 up\n"  // pan 5 m to the right
              "frame 65 keydown 0x13\nframe 66 keyup 0x13\n"  // R: the car at the camera, the simulation on
              "frame 80 keydown 0x01\n");
  const std::string command = "cd '" + world.path.string() + "' && '" DT_BIN_DIR
                              "/drivetest' --headless --fixed-frame-ms 10 --script s.txt >out.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << read_file_bytes(world.file("out.txt"));
  std::vector<LogRow> rows = drive_log_rows(world);
  // Frames 55 ... 64 are frozen: 80 frames, 70 lines.
  ASSERT_EQ(rows.size(), 70u);
  auto line = [&](int frame) { return rows[size_t(frame < 55 ? frame - 1 : frame - 11)]; };

  // Markers, from the frame of the key on.
  const struct {
    int from, to, marker;
  } markers[] = {{1, 5, 0}, {6, 9, 15}, {10, 11, 5}, {12, 13, 0}, {14, 15, 1}, {16, 17, 2}, {18, 19, 3}, {20, 80, 0}};
  for (const auto& m : markers)
    for (int f = m.from; f <= m.to; f++) {
      if (f >= 55 && f < 65) continue;
      ASSERT_EQ(line(f).marker, m.marker) << "frame " << f;
    }
  EXPECT_EQ(line(6).dist, line(5).dist) << "the typed digit of the numpad key jumps nowhere";

  // Section jumps: the driver's car at the first point at or beyond 250 m
  // before the section start (its front axle 1.3 m ahead of it), in the
  // profile's lane; the lead car one car length plus AutoDist (20 m) ahead,
  // both on points 3 m apart.
  const struct {
    int frame;
    double target, lane;
  } jumps[] = {{25, length - 250.0, -4.8}, {30, 250.0, 2.4}};
  for (const auto& j : jumps) {
    SCOPED_TRACE(j.frame);
    const LogRow& r = line(j.frame);
    EXPECT_GE(r.dist, j.target);
    EXPECT_LE(r.dist, j.target + 3.0 + 1.5);
    EXPECT_NEAR(r.lateral, j.lane, 0.02);
    EXPECT_NEAR(r.gap, 20.0, 3.0);
  }

  // The editor: Page Down selects ReifXposH, '+' adds 0.01, 's' writes the file.
  const std::string written = read_file_bytes(world.file("Autos/kzl/kzl.txt"));
  EXPECT_NE(written, car_file);
  EXPECT_EQ(written, with_rear_track_stepped(car_file));

  // Two screenshots in the folder the first one made.
  for (const char* name : {"ScreenShots/ScrShot0001.BMP", "ScreenShots/ScrShot0002.BMP"}) {
    std::string bmp = read_file_bytes(world.file(name));
    ASSERT_GT(bmp.size(), 800u * 600u * 3u) << name;
    EXPECT_EQ(bmp.substr(0, 2), "BM") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(world.file("ScreenShots/ScrShot0003.BMP")));

  // R: from the lane (+2.4 m) back onto the centre line, the car's origin at
  // the even point at or before its cursor (which follows the front axle,
  // 1.3 m ahead of the origin).
  EXPECT_NEAR(line(49).lateral, 2.4, 0.1);
  EXPECT_NEAR(line(50).lateral, 0.0, 0.05);
  EXPECT_LE(line(50).dist, line(49).dist + 1.5);
  EXPECT_GE(line(50).dist, line(49).dist - 6.5);

  // V: no lines while frozen, the clock going on; R drops the car at the
  // camera, which the pan moved 5 m to the right of the driver's eye.
  EXPECT_EQ(line(65).time - line(54).time, 110);
  EXPECT_NEAR(line(65).lateral, line(54).lateral + 5.0, 0.3);
  // The free camera looks down at the car from the eye, and so does the dropped car.
  EXPECT_NEAR(line(65).dist, line(54).dist, 2.0);
}

// The acceleration measurement of the sample car at full throttle on the
// sample world (no speed limit), in this process at 10 ms frames, against
// cartest's 0-100 km/h on its flat test ground. cartest times from the
// moment the accelerator goes down; the measurement's clock starts only when
// the car moves faster than 0.1 m/s, so it leaves out the first creep of the
// launch (about 0.1 s with this car's clutch): timed from the accelerator
// too, the two agree.
TEST(CommandsDrive, TheAccelerationMeasurementAgreesWithCartest) {
  TempDir world;
  std::string error;
  ASSERT_TRUE(make_sample_world(world, &error)) << error;
  ASSERT_TRUE(set_setting(world, "Config.ini", "Value", "0"));  // [MaxSpeed]: none

  const std::string out = world.file("cartest.txt");
  int status = std::system(("cd '" + world.path.string() + "' && '" DT_BIN_DIR "/tools/cartest' kzl >'" + out + "' 2>&1").c_str());
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << read_file_bytes(out);
  const std::string figures = read_file_bytes(out);
  size_t at = figures.find("0-100 km/h: ");
  ASSERT_NE(at, std::string::npos) << figures;
  const double cartest_s = std::atof(figures.c_str() + at + 12);

  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(world.path.c_str()), 0);
  {
    // Full accelerator on the scripted wheel's combined pedal (Y at 0) after
    // 2 s on the springs; 'i' starts the measurement.
    ScriptedInput input("frame 0 axis y 32768\nframe 2 char i\nframe 200 axis y 0\n");
    ASSERT_TRUE(input.loaded) << input.error;
    ASSERT_TRUE(init_graphics(800, 600));
    scan_cars();
    ASSERT_TRUE(load_scenario("Vexar", 1));
    clear_effects();
    read_session_settings();
    ASSERT_TRUE(create_session_cars(find_catalogue_car("kzl"), LeadCarOn));
    place_session_cars();
    reset_driving_task();
    read_run_settings(TrackLength);
    apply_run_settings_to_cars();
    AccelTestOn = false;
    clear_accel_measurement();
    const int throttle_frame = 200;
    int first_tick = 0;  // the frame whose commands first advanced the clock
    for (int frame = 1; frame <= 3000 && Time100 == 0.0f; frame++) {
      input.poll(0.01f);
      FrameTime = 0.01f;
      handle_commands();
      if (first_tick == 0 && AccelClock > 0.0f && frame > throttle_frame) first_tick = frame;
      simulation_step();
    }
    ASSERT_TRUE(AccelTestOn);
    ASSERT_GT(Time100, 0.0f);
    // The commands of a frame see the speed of the previous frame's step:
    // the clock counts the steps from first_tick - 1 on, cartest from the
    // accelerator's.
    const double launch_s = (first_tick - 1 - throttle_frame) * 0.01;
    RecordProperty("measured_0_100_s", std::to_string(Time100));
    RecordProperty("launch_below_0_1_m_per_s", std::to_string(launch_s));
    RecordProperty("cartest_0_100_s", std::to_string(cartest_s));
    std::printf("0-100 km/h: measurement %.2f s + launch %.2f s, cartest %.2f s\n", Time100, launch_s, cartest_s);
    EXPECT_NEAR(Time100 + launch_s, cartest_s, 0.1) << "cartest: " << figures;
    EXPECT_GT(launch_s, 0.0);
    EXPECT_LT(launch_s, 0.2);
    AccelTestOn = false;
    release_profiles();
    release_session_cars();
    release_scenario();
    release_graphics();
  }
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
