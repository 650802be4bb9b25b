// Parsing and checking the track description, and the sample world's text.
#include "tools/worldgen/track_description.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace worldgen {

// Every setting here repeats a default of TrackDescription. The four right arcs of 90 degrees give
// the full turn a closed track needs, and the two auto straights (the most allowed) get the
// lengths that close the loop.
static const char* const DefaultDescription =
    "# Vexar: the sample world of drivetest.\n"
    "# A clockwise loop of about 3.9 km through open country: two long straights\n"
    "# with lane-change signs every 150 m, four corners of 60 to 500 m radius\n"
    "# entered and left through clothoid transitions.\n"
    "name Vexar\n"
    "seed 1\n"
    "closed yes\n"
    "road 12.8\n"
    "lane 2.4\n"
    "spacing 3\n"
    "hills 6\n"
    "trees 6\n"
    "houses 6\n"
    "speed 60\n"
    "view_dist 50\n"
    "\n"
    "# The track starts half-way along the northbound straight.\n"
    "straight 500 signs 150\n"
    "section\n"
    "arc right 250 90 clothoid 50\n"
    "straight 500\n"
    "arc right 60 90 clothoid 30\n"
    "section\n"
    "straight auto signs 150\n"
    "section\n"
    "arc right 500 90 clothoid 60\n"
    "straight auto\n"
    "arc right 120 90 clothoid 40\n"
    "section\n"
    "straight 400 signs 150\n";

const char* default_track_description() { return DefaultDescription; }

// Keywords and the words yes, no, left, right, signs and clothoid are compared in lower case. The
// cast keeps tolower defined for bytes above 127.
static std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// A number in lo ... hi, written in full (no trailing characters).
static bool number(const std::string& tok, double lo, double hi, double* out) {
  if (tok.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(tok.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Uses default stream formatting with six significant digits, so the seed's upper bound prints as
// 4.29497e+09.
static std::string num_text(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

static std::string range_text(double lo, double hi) { return num_text(lo) + " and " + num_text(hi); }

bool parse_track_description(const std::string& text, TrackDescription* out, std::string* error) {
  *out = TrackDescription();
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  // A section line sets this flag, and the next straight or arc takes and clears it.
  // pending_section_line is kept so that a section left dangling at the end can be reported.
  bool pending_section = false;
  int pending_section_line = 0;
  auto fail = [&](const std::string& msg) {
    *error = "line " + std::to_string(line_no) + ": " + msg;
    return false;
  };
  while (std::getline(in, raw)) {
    line_no++;
    // A '#' anywhere ends the line's content, so comments may follow values.
    size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    std::string key = lower(t[0]);
    size_t n = t.size();
    // Keys of one value in a range.
    struct Setting {
      const char* key;
      double* value;
      double lo, hi;
      const char* unit;
    };
    // houses and seed are int and uint32_t in the description, so the table parses them into these
    // double copies. After either key both are written back, the other one unchanged.
    double houses = out->houses, seed = out->seed;
    const Setting settings[] = {
        {"road", &out->road_width, 5, 40, " m"},       {"lane", &out->lane_width, 2, 5, " m"},
        {"spacing", &out->point_spacing, 2, 5, " m"},  {"hills", &out->hills, 0, 50, " m"},
        {"trees", &out->trees, 0, 100, " per hectare"}, {"houses", &houses, 0, 40, ""},
        {"speed", &out->speed, 10, 200, " km/h"},      {"view_dist", &out->view_dist, 5, 500, " m"},
        {"seed", &seed, 0, 4294967295.0, ""},
    };
    bool handled = false;
    for (const Setting& s : settings) {
      if (key != s.key) continue;
      // Each key takes exactly one value; for example, "road 50" fails because it is above 40.
      if (n != 2 || !number(t[1], s.lo, s.hi, s.value))
        return fail(std::string(s.key) + " needs one number between " + range_text(s.lo, s.hi) + s.unit);
      handled = true;
    }
    if (handled) {
      if (key == "houses" || key == "seed") {
        // For example, "houses 2.5" passes the range test above but is rejected here.
        if (std::floor(key == "houses" ? houses : seed) != (key == "houses" ? houses : seed))
          return fail(key + " needs a whole number");
        out->houses = int(houses);
        out->seed = uint32_t(seed);
      }
      continue;
    }
    if (key == "name") {
      if (n != 2) return fail("name needs one word");
      const std::string& v = t[1];
      // The name becomes the scenario's folder and file base name, and its case is kept, unlike
      // that of keywords.
      if (v.size() > 20) return fail("the name has more than 20 characters");
      for (char c : v)
        if (!std::isalnum((unsigned char)c) && c != '_') return fail("the name may hold only letters, digits and '_'");
      out->name = v;
    } else if (key == "closed") {
      if (n != 2 || (lower(t[1]) != "yes" && lower(t[1]) != "no")) return fail("closed needs yes or no");
      out->closed = lower(t[1]) == "yes";
    } else if (key == "section") {
      if (n != 1) return fail("section takes no values");
      // A section line belongs to the segment after it, so a second one before that segment has
      // nothing to mark.
      if (pending_section) return fail("two section lines in a row");
      pending_section = true;
      pending_section_line = line_no;
    } else if (key == "straight") {
      SegmentSpec s;
      s.line = line_no;
      if (n != 2 && n != 4) return fail("write: straight LENGTH [signs SPACING] (LENGTH in metres or auto)");
      if (lower(t[1]) == "auto") s.auto_length = true;
      else if (!number(t[1], 1, 20000, &s.length)) return fail("the straight's length must be between 1 and 20000 m, or auto");
      if (n == 4) {
        if (lower(t[2]) != "signs") return fail("unknown word '" + t[2] + "' (expected signs)");
        if (!number(t[3], 30, 2000, &s.sign_spacing)) return fail("the sign spacing must be between 30 and 2000 m");
      }
      // The segment takes any pending section mark, which then ends.
      s.section = pending_section;
      pending_section = false;
      out->segments.push_back(s);
    } else if (key == "arc") {
      SegmentSpec s;
      s.arc = true;
      s.line = line_no;
      if (n != 4 && n != 6) return fail("write: arc left|right RADIUS ANGLE [clothoid LENGTH]");
      std::string dir = lower(t[1]);
      if (dir != "left" && dir != "right") return fail("an arc turns left or right");
      // Right turns get a positive sign, and lay_pieces divides it by the radius to get the sign
      // of the curvature.
      s.turn = dir == "right" ? 1 : -1;
      if (!number(t[2], 20, 5000, &s.radius)) return fail("the arc's radius must be between 20 and 5000 m");
      if (!number(t[3], 0.5, 360, &s.angle)) return fail("the arc's angle must be between 0.5 and 360 degrees");
      if (n == 6) {
        if (lower(t[4]) != "clothoid") return fail("unknown word '" + t[4] + "' (expected clothoid)");
        if (!number(t[5], 0, 1000, &s.clothoid)) return fail("the clothoid length must be between 0 and 1000 m");
      }
      // The two transitions turn by clothoid / radius radians together.
      if (s.clothoid / s.radius > s.angle * M_PI / 180 + 1e-9)
        return fail("the clothoids turn by more than the arc's angle; make them shorter or the angle larger");
      // As an example that passes the check above: radius 60 with clothoids of 30 m turns 0.5 rad
      // in its transitions, out of the 1.571 rad of 90 degrees. At exact equality the constant arc
      // between the transitions has length 0, which lay_pieces skips.
      s.section = pending_section;
      pending_section = false;
      out->segments.push_back(s);
    } else if (key == "sign") {
      // Lane 0 here marks the sign without pylons; lanes from sign lines are whole numbers from 1
      // to 5.
      SignSpec g{0, 0, line_no};
      double lane = 0;
      if (n != 3 || !number(t[1], 0, 1e6, &g.dist) || !number(t[2], 1, 5, &lane) || std::floor(lane) != lane)
        return fail("write: sign DISTANCE LANE (metres along the track, lane 1 to 5)");
      g.lane = int(lane);
      out->signs.push_back(g);
    } else if (key == "notice") {
      SignSpec g{0, 0, line_no};
      if (n != 2 || !number(t[1], 0, 1e6, &g.dist)) return fail("write: notice DISTANCE (metres along the track)");
      out->signs.push_back(g);
    } else {
      return fail("unknown keyword '" + t[0] + "'");
    }
  }
  // The error names the dangling section line, not the last line read.
  if (pending_section) {
    line_no = pending_section_line;
    return fail("a section line must be followed by a segment");
  }
  if (out->segments.empty()) {
    *error = "the description has no straight or arc";
    return false;
  }
  // Whole-description rules, reported at the line they concern.
  int sections = 0, autos = 0;
  bool any_signs = !out->signs.empty();
  for (const SegmentSpec& s : out->segments) {
    line_no = s.line;
    sections += s.section;
    // The check fires at the eleventh segment that carries a section mark.
    if (sections > 10 && s.section) return fail("more than 10 sections");
    if (s.auto_length) {
      if (!out->closed) return fail("automatic straights need a closed track");
      if (++autos > 2) return fail("at most two straights can be auto");
    }
    any_signs = any_signs || s.sign_spacing > 0;
    // The road and its verges must fit inside the curve.
    double min_radius = out->road_width / 2 + 25;
    if (s.arc && s.radius < min_radius)
      return fail("the arc's radius must be at least " + num_text(min_radius) + " m for a " + num_text(out->road_width) +
                  " m road");
  }
  if (any_signs) {
    // The pylon rows of the signs are 15 cones 0.8 m apart, three to a lane of
    // 2.4 m, centred on the track: the lanes must be 2.4 m and the road no
    // wider than the row plus less than a car's width.
    line_no = out->segments.front().line;
    if (std::fabs(out->lane_width - 2.4) > 1e-9) return fail("signs need lanes of 2.4 m (the pylon rows are fixed)");
    if (out->road_width < 12.0 || out->road_width > 13.2)
      return fail("signs need a road between 12.0 and 13.2 m wide, so that the pylon rows span it");
  }
  // This is a whole-description error, so it has no line number. For example, lanes of 2.6 m need
  // 13 m, more than a 12.8 m road.
  if (out->lane_width * 5 > out->road_width) {
    *error = "five lanes of " + num_text(out->lane_width) + " m do not fit on a " + num_text(out->road_width) + " m road";
    return false;
  }
  return true;
}

}  // namespace worldgen
