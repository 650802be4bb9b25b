// The sample world for the keyboard-command drives, made by worldgen into a
// temporary folder with settings a test changes, and the drive log of a run
// read back as rows.
#pragma once
#include "support/temp_dir.h"
#include "tools/worldgen/worldgen.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// The sample world in dir; false with a reason in error.
inline bool make_sample_world(const TempDir& dir, std::string* error) {
  worldgen::TrackDescription desc;
  worldgen::WorldOutput out;
  worldgen::WorldSummary sum;
  return worldgen::parse_track_description(worldgen::default_track_description(), &desc, error) &&
         worldgen::generate_world(desc, dir.path.string(), &out, &sum, error);
}

// Replaces the line that starts with key= in a settings file of dir.
inline bool set_setting(const TempDir& dir, const std::string& file, const std::string& key, const std::string& value) {
  std::string text = read_file_bytes(dir.file(file));
  size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return false;
  size_t end = text.find_first_of("\r\n", at + 1);
  text.replace(at + 1, end - at - 1, key + "=" + value);
  dir.write(file, text);
  return true;
}

// One line of the drive log.
struct LogRow {
  long long time;  // ms
  double lateral, dist, speed, steer;  // m, m, km/h, degrees
  int section, marker;
  double gap;  // m; only with a lead car
};

// The rows of the one drive log in dir ("YYMMDD_hhmmss.txt").
inline std::vector<LogRow> drive_log_rows(const TempDir& dir, std::string* name = nullptr) {
  std::vector<LogRow> rows;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
    if (!std::regex_match(e.path().filename().string(), std::regex(R"(\d{6}_\d{6}\.txt)"))) continue;
    if (name) *name = e.path().string();
    std::istringstream in(read_file_bytes(e.path().string()));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      LogRow r{};
      if (std::sscanf(line.c_str(), "%lld %lf %lf %lf %lf %d %d %lf", &r.time, &r.lateral, &r.dist, &r.speed, &r.steer,
                      &r.section, &r.marker, &r.gap) >= 7)
        rows.push_back(r);
    }
  }
  return rows;
}
