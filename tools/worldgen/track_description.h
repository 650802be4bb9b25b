// The track description: a small text format in which a researcher writes a
// road as a list of straights and arcs, with its width, signs, sections,
// terrain and seed. parse_track_description checks it line by line; every
// error names its line. The default description builds the sample world.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

struct SegmentSpec {
  bool arc = false;          // false: straight
  double length = 0;         // straight: metres (when not automatic)
  bool auto_length = false;  // straight: length solved so the loop closes
  int turn = 0;              // arc: +1 right, -1 left
  double radius = 0;         // arc: metres
  double angle = 0;          // arc: total change of heading, degrees (transitions included)
  double clothoid = 0;       // arc: length of the transition at each end, metres
  double sign_spacing = 0;   // straight: distance between lane signs, metres; 0 none
  bool section = false;      // a drive-log section starts where this segment starts
  int line = 0;              // line of the description
};

struct SignSpec {
  double dist;  // metres along the track
  int lane;     // 1 ... 5; 0: the sign without pylons
  int line;
};

struct TrackDescription {
  std::string name = "Vexar";  // scenario folder and file base name
  uint32_t seed = 1;
  bool closed = true;
  double road_width = 12.8;    // asphalt, metres
  double lane_width = 2.4;     // painted lanes, metres
  double point_spacing = 3.0;  // track points, metres
  double hills = 6.0;          // hill height, metres
  double trees = 6.0;          // trees per hectare of open land
  int houses = 6;
  double speed = 60;           // km/h: speed limit of the driven car and the lead car's speed
  double view_dist = 50;       // metres: reading distance of the signs
  std::vector<SegmentSpec> segments;
  std::vector<SignSpec> signs;
};

// Reads a description. False with a message "line N: ..." (or a message about
// the whole description) on the first error; out is then incomplete.
bool parse_track_description(const std::string& text, TrackDescription* out, std::string* error);
// The text of the sample world's description (scenario "Vexar").
const char* default_track_description();

}  // namespace worldgen
