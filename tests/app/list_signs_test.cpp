// drivetest --list-signs end to end: the sample world's sign table as the
// simulator's loader and track lookup see it, against the track design that
// worldgen built the world from.
#include "support/temp_dir.h"
#include "tools/worldgen/track_design.h"
#include "tools/worldgen/worldgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// One row of the sign block. The two leading columns are dropped, and type comes from the third
// column.
struct ListedSign {
  int lane;
  double distance, lateral, view_dist;
  int sichtbar;
  std::string type;
};

// The two blocks of the listing: key,value settings and the sign rows.
bool parse_listing(const std::string& text, std::map<std::string, std::string>* settings,
                   std::vector<ListedSign>* signs) {
  // The first blank line ends the key,value block. A listing without one is rejected.
  size_t split = text.find("\n\n");
  if (split == std::string::npos) return false;
  std::istringstream head(text.substr(0, split)), body(text.substr(split + 2));
  std::string line;
  std::getline(head, line);
  // The header line must match exactly, or the whole parse fails.
  if (line != "key,value") return false;
  while (std::getline(head, line)) {
    size_t comma = line.find(',');
    (*settings)[line.substr(0, comma)] = line.substr(comma + 1);
  }
  std::getline(body, line);
  if (line != "sign,object,type,lane,distance_m,lateral_m,view_dist_m,sichtbar") return false;
  while (std::getline(body, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) f.push_back(cell);
    // A row must split into exactly eight cells. getline drops an empty last cell, so a row that
    // ends in a comma has seven and fails.
    if (f.size() != 8) return false;
    // A cell that is not a number makes stoi or stod throw, which fails the test. Column 7 becomes
    // sichtbar and column 2 the type.
    signs->push_back({std::stoi(f[3]), std::stod(f[4]), std::stod(f[5]), std::stod(f[6]), std::stoi(f[7]), f[2]});
  }
  return true;
}

TEST(ListSigns, TheSampleWorldsSignsAsWorldgenDesignedThem) {
  TempDir world;
  worldgen::TrackDescription desc;
  worldgen::TrackDesign design;
  worldgen::WorldOutput out;
  worldgen::WorldSummary sum;
  std::string error;
  ASSERT_TRUE(worldgen::parse_track_description(worldgen::default_track_description(), &desc, &error)) << error;
  // design_track gives the designed length, sections and sign places that the listing is checked
  // against. generate_world writes the files that the program loads.
  ASSERT_TRUE(worldgen::design_track(desc, &design, &error)) << error;
  ASSERT_TRUE(worldgen::generate_world(desc, world.path.string(), &out, &sum, &error)) << error;

  // The program runs inside the world folder. Its listing goes to listing.csv, and stderr goes to
  // debug.txt, which a failure prints.
  const std::string command = "cd '" + world.path.string() + "' && '" DT_BIN_DIR
                              "/drivetest' --list-signs >listing.csv 2>debug.txt";
  int status = std::system(command.c_str());
  // A run ended by a signal counts as status -1.
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << read_file_bytes(world.file("debug.txt"));
  std::map<std::string, std::string> settings;
  std::vector<ListedSign> signs;
  ASSERT_TRUE(parse_listing(read_file_bytes(world.file("listing.csv")), &settings, &signs))
      << read_file_bytes(world.file("listing.csv"));

  EXPECT_EQ(settings["scenario"], "Vexar");
  EXPECT_EQ(settings["track_closed"], "1");
  // The loaded track ends at its last point, one point spacing (3 m) short of the loop.
  EXPECT_NEAR(std::stod(settings["track_length_m"]), design.length - 3.0, 0.5);
  EXPECT_EQ(settings["view_dist_m"], "50.00");
  EXPECT_EQ(settings["max_speed_kmh"], "60.0");
  EXPECT_EQ(settings["warn_distance_m"], "6.00");
  // Section settings are numbered from 1. Setting k+1 must lie within 0.5 m of design section k.
  for (size_t k = 0; k < design.sections.size(); k++)
    EXPECT_NEAR(std::stod(settings["section_" + std::to_string(k + 1) + "_m"]), design.sections[k], 0.5) << k;

  // Ten lane signs and two notice signs, each where the design put it, on the centre line.
  ASSERT_EQ(signs.size(), design.signs.size());
  int lane_signs = 0, notices = 0;
  for (const worldgen::PlacedSign& d : design.signs) {
    SCOPED_TRACE(d.s);
    const ListedSign* found = nullptr;
    for (const ListedSign& s : signs)
      if (std::fabs(s.distance - d.s) < 0.05) found = &s;
    ASSERT_NE(found, nullptr);
    EXPECT_NEAR(found->lateral, 0.0, 0.05);
    EXPECT_EQ(found->view_dist, 50.0);
    // Lane 0 in the design marks a notice sign.
    if (d.lane == 0) {
      notices++;
      EXPECT_EQ(found->type, "Ql_schild_info");
      EXPECT_LT(found->sichtbar, 0) << "the notice sign stands without pylons";
    } else {
      lane_signs++;
      EXPECT_EQ(found->lane, d.lane);
      EXPECT_EQ(found->type, "Ql_schild_" + std::to_string(d.lane));
      EXPECT_EQ(found->sichtbar, 1);
    }
  }
  EXPECT_EQ(lane_signs, 10);
  EXPECT_EQ(notices, 2);
}

TEST(ListSigns, AFolderWithoutAScenarioFailsWithStatusOne) {
  TempDir world;
  const std::string command = "cd '" + world.path.string() + "' && '" DT_BIN_DIR
                              "/drivetest' --list-signs >listing.csv 2>debug.txt";
  int status = std::system(command.c_str());
  // Status 1 means the folder held no scenario to load.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  // The shell redirect creates listing.csv before the program runs, so the file exists but must
  // stay empty.
  EXPECT_EQ(read_file_bytes(world.file("listing.csv")), "") << "no half listing";
}

}  // namespace
