// The lead car on the sample world at 10 ms steps, in this process so that
// its state can be read every step: a lap of the speed and lane profiles
// ahead of a driver who brakes at the start, and a lead car blocked by a
// parked car. The figures go to the test output.
#include "app/autopilot.h"
#include "app/car_placement.h"
#include "app/config.h"
#include "app/drive_log.h"
#include "app/session.h"
#include "app/session_cars.h"
#include "app/simulation.h"
#include "cars/car_catalogue.h"
#include "cars/car_loading.h"
#include "graphics/device.h"
#include "graphics/scenario.h"
#include "support/scripted_input.h"
#include "support/temp_dir.h"
#include "tools/worldgen/worldgen.h"
#include "track/track.h"
#include "track/track_lookup.h"
#include "vehicle/car_state.h"
#include "vehicle/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const float Step = 0.01f;  // s, one frame of 10 ms

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample world in a temporary working directory with the lead car on,
// set up as a session does up to its main loop.
struct LeadCarDrive {
  TempWorkDir work;
  std::unique_ptr<ScriptedInput> input;
  bool ready = false;
  std::string name;

  LeadCarDrive(const std::string& speed_profile, const std::string& lane_profile, const char* script,
               bool auto_follow = false) {
    worldgen::TrackDescription desc;
    worldgen::WorldOutput out;
    worldgen::WorldSummary sum;
    std::string error;
    if (!worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error) ||
        !worldgen::generate_world(desc, work.dir.path.string(), &out, &sum, &error))
      return;
    name = desc.name;
    std::string config = read_text(work.dir.file("Config.ini"));
    size_t at = config.find("FuehrAuto=0");
    if (at == std::string::npos) return;
    config.replace(at, 11, "FuehrAuto=1");
    if (auto_follow) {
      at = config.find("AutoFuehr=0");
      if (at == std::string::npos) return;
      config.replace(at, 11, "AutoFuehr=1");
    }
    work.dir.write("Config.ini", config);
    work.dir.write("SpeedProfile.txt", speed_profile);
    work.dir.write("SpurProfile.txt", lane_profile);

    input = std::make_unique<ScriptedInput>(script);
    if (!init_graphics(800, 600)) return;
    scan_cars();
    if (!load_scenario(name.c_str(), 0)) return;
    clear_effects();
    read_session_settings();
    if (!LeadCarOn || !create_session_cars(find_catalogue_car("kzl"), LeadCarOn)) return;
    place_session_cars();
    reset_driving_task();
    read_run_settings(TrackLength);
    apply_run_settings_to_cars();
    ready = CarCount == 2;
  }
  ~LeadCarDrive() {
    release_profiles();
    release_session_cars();
    release_scenario();
    release_graphics();
    input.reset();
  }
  void frame(float frame_time = Step) {
    input->poll(frame_time);
    FrameTime = frame_time;
    simulation_step();
  }
};

// Track points whose curve radius is 0 from 50 m behind to 150 m ahead:
// the lead car there drives at its cruise speed, not a curve's.
std::vector<bool> straight_points() {
  std::vector<bool> straight(size_t(TrackPointCount), false);
  for (int32_t i = 0; i < TrackPointCount; i++) {
    bool ok = true;
    for (int32_t j = 0; j < TrackPointCount && ok; j++) {
      float d = TrackPoints[j].dist - TrackPoints[i].dist;
      if (d < -TrackLength * 0.5f) d += TrackLength;
      if (d > TrackLength * 0.5f) d -= TrackLength;
      if (d >= -500.0f && d <= 1500.0f && TrackPoints[j].curve_radius != 0.0f) ok = false;
    }
    straight[size_t(i)] = ok;
  }
  return straight;
}

TEST(LeadCarDrive, ALapOfTheProfilesAheadOfABrakingDriver) {
  // The sample world's profiles: 60 km/h, lane changes of 2.4 to 7.2 m.
  LeadCarDrive drive("0,60\n",
                     "0,4\n85,5\n235,2\n385,1\n1602,3\n1752,5\n1902,4\n2052,2\n3566,3\n3716,1\n3866,4\n",
                     "frame 0 keydown 0xD0\n");
  ASSERT_TRUE(drive.ready);
  const std::vector<bool> straight = straight_points();
  CarState& lead = Cars[1];
  float travelled = 0.0f, last_dist = lead.track.track_dist;
  float worst_speed = 0.0f, worst_lateral = 0.0f;
  int straight_samples = 0, lane_samples = 0, respawns = 0;
  float since_change = 0.0f, change_from = lead.ProfileLateral, last_target = lead.ProfileLateral;
  bool changing = false, cruising = false;
  float last_hold = lead.HoldTimer;
  float worst_at = 0.0f, worst_radius = 0.0f, worst_straight_lateral = 0.0f;
  std::vector<std::pair<float, float>> changes;  // (metres, seconds)
  int frame = 0;
  for (; frame < 60000 && travelled < TrackLength + 200.0f; frame++) {
    drive.frame();
    float d = lead.track.track_dist - last_dist;
    if (d < -TrackLength * 0.5f) d += TrackLength;
    if (d > TrackLength * 0.5f) d -= TrackLength;
    travelled += d;
    last_dist = lead.track.track_dist;
    if (lead.HoldTimer > last_hold) respawns++;
    last_hold = lead.HoldTimer;
    float t = float(frame) * Step;

    // Lane changes: from the step the target changes until the car is within
    // 0.5 m of the new lane.
    since_change += Step;
    if (lead.ProfileLateral != last_target) {
      // A change while the car still waits at the start is not timed.
      change_from = lead.HoldTimer > 0.0f || (lead.flags & CarStartHold) ? lead.ProfileLateral : lead.track.lateral;
      last_target = lead.ProfileLateral;
      since_change = 0.0f;
      changing = true;
    }
    float off = std::fabs(lead.track.lateral - lead.ProfileLateral);
    if (changing && off <= 5.0f) {
      if (change_from != lead.ProfileLateral)
        changes.push_back({std::fabs(lead.ProfileLateral - change_from) * 0.1f, since_change});
      changing = false;
    }
    // Outside lane changes: more than 3 s after the last one, past the start.
    if (since_change > 3.0f && t > 5.0f) {
      if (off > worst_lateral) worst_at = lead.track.track_dist, worst_radius = TrackPoints[lead.track.index].curve_radius;
      worst_lateral = std::max(worst_lateral, off);
      lane_samples++;
      int32_t k = lead.track.index;
      if (k >= 0 && k < TrackPointCount && straight[size_t(k)]) worst_straight_lateral = std::max(worst_straight_lateral, off);
    }
    // Speed on straights, once the car has reached its cruise speed.
    if (lead.speed >= lead.ProfileSpeed * 0.97f) cruising = true;
    int32_t i = lead.track.index;
    if (cruising && i >= 0 && i < TrackPointCount && straight[size_t(i)]) {
      worst_speed = std::max(worst_speed, std::fabs(lead.speed - lead.ProfileSpeed) / lead.ProfileSpeed);
      straight_samples++;
    }
  }
  printf("lead car: lap of %.0f m in %.1f s; straights: %d samples, largest speed deviation %.2f %%; "
         "lanes: %d samples, largest offset %.2f m; respawns %d\n",
         travelled * 0.1f, float(frame) * Step, straight_samples, worst_speed * 100.0f, lane_samples,
         worst_lateral * 0.1f, respawns);
  printf("largest lane offset at %.0f m, curve radius %.0f m; on straights %.3f m\n", worst_at * 0.1f, worst_radius,
         worst_straight_lateral * 0.1f);
  for (auto [m, s] : changes) printf("lane change of %.1f m: %.2f s\n", m, s);
  EXPECT_GE(travelled, TrackLength) << "a full lap";
  EXPECT_EQ(respawns, 0);
  EXPECT_GT(straight_samples, 1000);
  EXPECT_LE(worst_speed, 0.05f);
  EXPECT_LE(worst_straight_lateral, 5.0f);
  // In the tightest curves (60 m at 60 km/h) the steering's proportional aim
  // leaves the car up to about 0.5 m off its lane.
  EXPECT_LE(worst_lateral, 5.5f);
  int timed = 0;
  for (auto [m, s] : changes) {
    if (std::fabs(m - 4.8f) < 0.05f) {
      EXPECT_LT(s, 3.0f) << "4.8 m lane change";
      timed++;
    }
  }
  EXPECT_GE(timed, 1);
}

TEST(LeadCarDrive, ABlockedLeadCarIsSetBackBesideTheCentreLineAfter5sAndWaits2s) {
  LeadCarDrive drive("0,60\n", "0,3\n", "frame 0 keydown 0xD0\n");
  ASSERT_TRUE(drive.ready);
  CarState& lead = Cars[1];
  CarState& block = Cars[0];
  // The driver's car, braked, parked across the lead car's lane 40 m ahead.
  int32_t i = lead.track.index;
  while (TrackPoints[i].dist < lead.track.track_dist + 400.0f && i + 1 < TrackPointCount) i++;
  const TrackPoint& p = TrackPoints[i];
  // Turned 90 degrees: its forward axis along the road's lateral axis.
  const float* f = p.frame;
  float across[9] = {-f[2], f[1], f[0], -f[5], f[4], f[3], -f[8], f[7], f[6]};
  place_car(&block, p.pos[0] + block.wheel_radius * f[1], p.pos[1] + block.wheel_radius * f[4],
            p.pos[2] + block.wheel_radius * f[7], across, i);
  float stuck_at = -1.0f, set_back_at = -1.0f, moving_again_at = -1.0f;
  float last_hold = lead.HoldTimer, set_back_lateral = 0.0f, set_back_pos[3] = {0, 0, 0};
  for (int frame = 0; frame < 4000; frame++) {
    drive.frame();
    float t = float(frame + 1) * Step;
    if (stuck_at < 0.0f && t > 3.0f && lead.speed < 0.5f) stuck_at = t;
    if (set_back_at < 0.0f && lead.HoldTimer > last_hold && t > 3.0f) {
      set_back_at = t;
      set_back_lateral = lead.track.lateral;
    }
    if (set_back_at == t)
      for (int k = 0; k < 3; k++) set_back_pos[k] = lead.pos[k];
    // Driving again: 1 m on the ground from where it was set back.
    float moved = std::hypot(lead.pos[0] - set_back_pos[0], lead.pos[2] - set_back_pos[2]);
    if (set_back_at > 0.0f && moving_again_at < 0.0f && moved > 10.0f) moving_again_at = t;
    last_hold = lead.HoldTimer;
    if (set_back_at > 0.0f && moving_again_at > 0.0f) break;
  }
  printf("blocked lead car: stopped at %.2f s, set back at %.2f s, %.2f m beside the centre line, "
         "moving again at %.2f s\n", stuck_at, set_back_at, set_back_lateral * 0.1f, moving_again_at);
  ASSERT_GT(set_back_at, 0.0f);
  EXPECT_NEAR(set_back_lateral, 25.0f, 2.0f);
  EXPECT_GE(moving_again_at - set_back_at, 2.0f);
  EXPECT_LT(set_back_at - stuck_at, 5.01f) << "at most 5 s without 10 m of progress";
}

// Frames of a slow machine (software rendering) drive as 10 ms frames do: the
// driver's car without input stays at rest, and the lead car reaches its
// profile's speed in the same time and holds it without being set back.
TEST(LeadCarDrive, SlowFramesKeepTheDriversCarAtRestAndTheLeadCarOnItsProfile) {
  struct Run {
    float rest_kmh = 0.0f;      // the driver's car after 20 s
    float reach_s = -1.0f;      // the lead car at 95 % of 60 km/h
    float worst_kmh = 0.0f;     // its largest deviation from 60 km/h afterwards
    int respawns = 0;
  };
  auto run = [](float frame_time) {
    Run r;
    LeadCarDrive drive("0,60\n", "0,3\n", "");
    if (!drive.ready) return r;
    CarState& lead = Cars[1];
    float last_hold = lead.HoldTimer;
    const int frames = int(20.0f / frame_time + 0.5f);
    for (int f = 0; f < frames; f++) {
      drive.frame(frame_time);
      const float t = float(f + 1) * frame_time;
      const float kmh = lead.speed * 3.6f;
      if (r.reach_s < 0.0f && kmh >= 57.0f) r.reach_s = t;
      if (r.reach_s >= 0.0f && t > r.reach_s + 2.0f) r.worst_kmh = std::max(r.worst_kmh, std::fabs(kmh - 60.0f));
      if (lead.HoldTimer > last_hold && t > 1.0f) r.respawns++;
      last_hold = lead.HoldTimer;
    }
    r.rest_kmh = Cars[0].speed * 3.6f;
    return r;
  };
  const Run base = run(Step);
  ASSERT_GT(base.reach_s, 0.0f);
  for (float frame_time : {0.1f, 0.15f, 0.2f}) {
    const Run r = run(frame_time);
    printf("%.0f ms frames: driver at rest %.2f km/h; lead car at 57 km/h after %.2f s (10 ms: %.2f s), "
           "then within %.2f km/h of 60; %d respawns\n",
           double(frame_time * 1000.0f), r.rest_kmh, r.reach_s, base.reach_s, r.worst_kmh, r.respawns);
    EXPECT_LT(r.rest_kmh, 0.1f) << frame_time;
    EXPECT_NEAR(r.reach_s, base.reach_s, 0.05f * base.reach_s + frame_time) << frame_time;
    EXPECT_LT(r.worst_kmh, 3.0f) << frame_time;
    EXPECT_EQ(r.respawns, 0) << frame_time;
  }
  EXPECT_LT(base.rest_kmh, 0.1f);
}

// The automatic follow across the lap line of the closed sample track: the
// drive log's gap column stays continuous (the lap includes the closing
// segment from the last track point back to the first) and the driver's car,
// at full throttle on the straight behind a lead car at a steady 60 km/h, does
// not slow.
TEST(LeadCarDrive, TheFollowKeepsItsGapAcrossTheLapLine) {
  LeadCarDrive drive("0,60\n", "0,3\n", "frame 0 axis y 0\nframe 0 axis x 32768\n", true);
  ASSERT_TRUE(drive.ready);
  ASSERT_TRUE(TrackClosed);
  ASSERT_TRUE(AutoFollow);
  open_drive_log();
  ASSERT_NE(LogFile, nullptr);
  // The lead car starts 150 m before the lap line on the straight into it;
  // the drive runs until the driver's car is 5 s past the line.
  int after = -1;
  for (int frame = 0; frame < 6000 && after < 500; frame++) {
    drive.frame();
    if (after >= 0 || Cars[0].track.track_dist < TrackLength * 0.5f) after++;
  }
  close_drive_log();
  ASSERT_EQ(after, 500) << "the driver's car crossed the lap line";

  // The log: time, Xpos, Ypos, speed, steering, section, marker, gap.
  std::vector<float> speed, gap;
  for (const auto& entry : std::filesystem::directory_iterator(drive.work.dir.path)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 17 || name[6] != '_') continue;
    std::istringstream in(read_text(entry.path().string()));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      float f[7];
      if (std::sscanf(line.c_str(), "%*d %f %f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]) == 7) {
        speed.push_back(f[2]);
        gap.push_back(f[6]);
      }
    }
  }
  ASSERT_GT(gap.size(), 1500u);
  // From 10 s before the driver's crossing (the lead car crosses about 2 s
  // before it) to the end; the steady gap is the mean of the first 5 s.
  const size_t to = gap.size(), from = to - 1500;
  float steady = 0.0f;
  for (size_t k = from; k < from + 500; k++) steady += gap[k] / 500.0f;
  // The driver's speed may still grow toward the lead car's early in the
  // window; slowing is a fall below the highest speed reached so far.
  float worst_gap = 0.0f, highest_speed = 0.0f, worst_fall = 0.0f;
  for (size_t k = from; k < to; k++) {
    worst_gap = std::max(worst_gap, std::fabs(gap[k] - steady));
    highest_speed = std::max(highest_speed, speed[k]);
    worst_fall = std::max(worst_fall, highest_speed - speed[k]);
  }
  printf("follow across the lap line: steady gap %.2f m, largest deviation %.2f m; driver up to %.1f km/h, "
         "largest fall %.1f km/h\n", steady, worst_gap, highest_speed, worst_fall);
  EXPECT_LE(worst_gap, 1.0f);
  EXPECT_GE(highest_speed, 57.0f) << "the driver's car follows at the lead car's speed";
  EXPECT_LE(worst_fall, 1.0f) << "the driver's car does not slow";
}

}  // namespace
