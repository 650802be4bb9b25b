// A lab's own world end to end: worldgen makes a world with a scenario name of
// its own, and the built program drives it as made. The scenario comes from
// Config.ini's [Scenario] Name or --scenario; a missing or unsafe name is
// refused. On an open road the cars start at its beginning, a section jump
// stays on the road, and the drive ends by itself past the road's end.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DriveRun {
  int status;
  std::string output;  // stdout and stderr
};

DriveRun run_in(const std::string& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir + "' && '" + std::string(DT_BIN_DIR) + "/drivetest' " + args + " >out.txt 2>&1";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file_bytes(dir + "/out.txt")};
}

// The world of a track description, made by the worldgen program in dir/w.
std::string make_world(const TempDir& dir, const std::string& description) {
  dir.write("track.txt", description);
  const std::string world = dir.file("w");
  const std::string command = std::string(DT_BIN_DIR) + "/tools/worldgen --track '" + dir.file("track.txt") + "' '" +
                              world + "' >'" + dir.file("worldgen.txt") + "' 2>&1";
  return std::system(command.c_str()) == 0 ? world : std::string();
}

void replace_in_file(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = read_file_bytes(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  text.replace(at, from.size(), to);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

struct LogLine {
  double lateral, distance, speed;
  int section;
  double gap;  // NaN without a lead car
};

// The drive logs written into dir (file names are the start time).
std::vector<std::string> log_files(const std::string& dir) {
  std::vector<std::string> logs;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), std::regex(R"(\d{6}_\d{6}\.txt)")))
      logs.push_back(e.path().string());
  return logs;
}

std::vector<LogLine> read_log(const std::string& dir) {
  std::vector<LogLine> lines;
  const std::vector<std::string> logs = log_files(dir);
  if (logs.size() != 1) return lines;
  std::istringstream in(read_file_bytes(logs[0]));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<double> f;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) f.push_back(std::strtod(cell.c_str(), nullptr));
    if (f.size() < 7) break;
    lines.push_back({f[1], f[2], f[3], int(f[5]), f.size() > 7 ? f[7] : NAN});
  }
  return lines;
}

// An open road of 320 m in two sections (0 and 160 m), no signs.
const char* const OpenRoad =
    "name LcStudy\nseed 3\nclosed no\nspeed 100\nsection\nstraight 160\nsection\nstraight 160\n";

TEST(StudyWorld, AWorldWithItsOwnNameDrivesAsMade) {
  TempDir dir;
  const std::string world = make_world(dir, OpenRoad);
  ASSERT_FALSE(world.empty()) << read_file_bytes(dir.file("worldgen.txt"));
  EXPECT_NE(read_file_bytes(world + "/Config.ini").find("\r\nName=LcStudy\r\n"), std::string::npos)
      << "worldgen writes the world's name";

  DriveRun r = run_in(world, "--headless --fixed-frame-ms 20 --frames 50");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Loading Scenario \"Scenarios\\LcStudy\\LcStudy.lvl\""), std::string::npos) << r.output;
  EXPECT_EQ(read_log(world).size(), 50u);

  // --list-signs reads the same scenario.
  r = run_in(world, "--list-signs");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("scenario,LcStudy\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("track_closed,0\n"), std::string::npos) << r.output;
}

TEST(StudyWorld, TheScenarioOptionOverridesTheKeyAndAMissingScenarioIsOneLine) {
  TempDir dir;
  const std::string world = make_world(dir, OpenRoad);
  ASSERT_FALSE(world.empty()) << read_file_bytes(dir.file("worldgen.txt"));
  replace_in_file(world + "/Config.ini", "Name=LcStudy", "Name=Nowhere");
  const std::string missing =
      "Scenario \"Nowhere\": there is no folder \"Scenarios\\Nowhere\" in the working directory\n";

  // The key names a scenario that is not there: one line, exit status 1, no drive.
  for (const char* args : {"--headless --frames 5", "--list-signs"}) {
    SCOPED_TRACE(args);
    DriveRun r = run_in(world, args);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(missing), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Loading Scenario"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Loading Cockpit"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(log_files(world).empty());

  // The option names the one that is.
  DriveRun r = run_in(world, "--scenario LcStudy --headless --fixed-frame-ms 20 --frames 5");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_log(world).size(), 5u);
  r = run_in(world, "--list-signs --scenario LcStudy");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("scenario,LcStudy\n"), std::string::npos) << r.output;
}

// A scenario name becomes a folder and file name: only letters, digits, '_'
// and '-' pass, from the command line (exit status 2 with the usage) as from
// Config.ini (one line, then the default scenario, which is not there).
TEST(StudyWorld, ANameThatIsNoPlainNameIsRefused) {
  TempDir dir;
  const std::string world = make_world(dir, OpenRoad);
  ASSERT_FALSE(world.empty()) << read_file_bytes(dir.file("worldgen.txt"));
  // The first names lead to the world's own scenario by a path: taken as a
  // path, they would load.
  const char* bad[] = {"../w/Scenarios/LcStudy", "Scenarios/LcStudy", "..", "a\\\\b", "''", "C:x",
                       "LcStudy.", "a0123456789012345678901234567890123456789012345678901234567890123"};
  for (const char* name : bad) {
    SCOPED_TRACE(name);
    DriveRun r = run_in(world, std::string("--headless --frames 5 --scenario ") + name);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--scenario needs a scenario name of 1 ... 63 letters, digits, '_' and '-'"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("usage: drivetest"), std::string::npos) << r.output;
  }
  EXPECT_EQ(run_in(world, "--list-signs --scenario").status, 2);

  replace_in_file(world + "/Config.ini", "Name=LcStudy", "Name=../w/Scenarios/LcStudy");
  DriveRun r = run_in(world, "--headless --frames 5");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Config.ini: [Scenario] Name=../w/Scenarios/LcStudy is out of range (1 ... 63 letters, "
                          "digits, '_' and '-'), Vexar used instead\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("no folder \"Scenarios\\Vexar\""), std::string::npos) << r.output;
}

// Full accelerator from frame 1: the combined pedal's axis at 0.
const char* const FullThrottle = "frame 1 axis x 32768\nframe 1 axis y 0\n";

TEST(StudyWorld, OnAnOpenRoadTheCarsStartAtItsBeginningAndTheDriveEndsPastItsEnd) {
  TempDir dir;
  const std::string world = make_world(dir, OpenRoad);
  ASSERT_FALSE(world.empty()) << read_file_bytes(dir.file("worldgen.txt"));
  // The lead car drives ahead; the driver's car keeps its gap by itself.
  replace_in_file(world + "/Config.ini", "FuehrAuto=0", "FuehrAuto=1");
  replace_in_file(world + "/Config.ini", "AutoFuehr=0", "AutoFuehr=1");
  dir.write("w/s.txt", FullThrottle);
  // Far more frames than the road needs: the end of the road ends the drive.
  DriveRun r = run_in(world, "--headless --fixed-frame-ms 20 --script s.txt --frames 5000");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<LogLine> log = read_log(world);
  ASSERT_GT(log.size(), 10u);
  ASSERT_LT(log.size(), 5000u) << "the drive ended by itself";

  // The driver's car at the beginning, the lead car AutoDist (20 m) ahead:
  // the gap column is the space between the two cars.
  EXPECT_NEAR(log[0].distance, 0.0, 0.05);
  EXPECT_NEAR(log[0].gap, 20.0, 1.0);
  EXPECT_EQ(log[0].section, 1);

  // It drives on along the road to its end, and not one frame further.
  for (size_t i = 1; i < log.size(); i++) {
    EXPECT_GE(log[i].distance, log[i - 1].distance) << "line " << i + 1;
    ASSERT_LT(log[i].speed, 110.0) << "line " << i + 1 << ": the car stays on the road";
  }
  // The last line is the frame in which the car passed the end (its
  // distance runs on past it); the line before is still on the road.
  EXPECT_LT(log[log.size() - 2].distance, 320.0);
  EXPECT_GT(log[log.size() - 2].distance, 319.0);
  EXPECT_GE(log.back().distance, 320.0);
  EXPECT_LT(log.back().distance, 321.0);
  EXPECT_GT(log.back().gap, 15.0) << "the lead car ahead, beyond the end, still has its distance";
  EXPECT_EQ(log.back().section, 2);
  const std::string end = "End of the road at 320.00 m: the drive ends\n";
  const size_t at = r.output.find(end);
  ASSERT_NE(at, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(end, at + 1), std::string::npos) << "one line";
  EXPECT_LT(at, r.output.find("Removing cars...")) << "the drive's teardown follows";
}

TEST(StudyWorld, ASectionJumpOnAnOpenRoadStaysOnTheRoad) {
  TempDir dir;
  const std::string world = make_world(dir, OpenRoad);
  ASSERT_FALSE(world.empty()) << read_file_bytes(dir.file("worldgen.txt"));
  // Drive 100 frames, then jump to section 2 (160 m: its lead-in starts
  // before the road does, so the jump lands at the beginning), then to
  // section 5, which lies beyond the road's end (worldgen writes 99999 m),
  // then R (the key, DirectInput code 0x13) puts the car back on the road.
  dir.write("w/s.txt", std::string(FullThrottle) + "frame 100 char 2\nframe 110 char 5\nframe 120 keydown 0x13\nframe 121 keyup 0x13\n");
  DriveRun r = run_in(world, "--headless --fixed-frame-ms 20 --script s.txt --frames 130");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<LogLine> log = read_log(world);
  ASSERT_EQ(log.size(), 130u) << r.output;
  EXPECT_GT(log[98].distance, 5.0) << "driven some way before the jump";
  // The jump places the car's origin at the track point; the log follows its
  // front axle, a metre or two ahead.
  EXPECT_GE(log[99].distance, 0.0) << "the jump's frame: at the beginning, not 250 m before the end";
  EXPECT_LT(log[99].distance, 3.0) << "the jump's frame: at the beginning, not 250 m before the end";
  for (size_t i = 99; i < log.size(); i++) {
    EXPECT_LT(log[i].distance, 50.0) << "line " << i + 1;
    EXPECT_LT(std::fabs(log[i].lateral), 2.0) << "line " << i + 1;
  }
  EXPECT_NE(r.output.find("Section 5 starts at 99999.00 m, beyond the end of the road at 320.00 m: no jump\n"),
            std::string::npos)
      << r.output;
  EXPECT_GE(log[110].distance, log[108].distance) << "the refused jump leaves the car where it is";
  EXPECT_EQ(r.output.find("End of the road"), std::string::npos) << r.output;
}

}  // namespace
