// Settings and profile files.
#include "tools/worldgen/settings_files.h"

#include <cmath>
#include <cstdio>

namespace worldgen {

// The index of a name is its object type number; place_scenery and schild_typen_ini both depend on
// this order.
const char* const SignTypeNames[6] = {"Ql_schild_1", "Ql_schild_2", "Ql_schild_3", "Ql_schild_4", "Ql_schild_5",
                                      "Ql_schild_info"};

std::string config_ini(const TrackDescription& d) {
  char text[4096];
  // The substitutions, in order: the scenario name, the view distance with one decimal, the speed
  // rounded to whole km/h, and a warning limit of 2.5 lane widths. For example, a lane width of
  // 3.0 gives MaxValueX=7.5.
  snprintf(text, sizeof text,
           "; Settings of a lane-change drive, written by worldgen.\n"
           "[Scenario]\n"
           "; the world to drive: the folder under Scenarios (drivetest --scenario NAME overrides it)\n"
           "Name=%s\n"
           "\n"
           "[Resolution]\n"
           "Xres=800\n"
           "Yres=600\n"
           "\n"
           "[Signs]\n"
           "; 1: a lead car drives ahead under the autopilot (signs and pylons are not shown then)\n"
           "FuehrAuto=0\n"
           "; metres between the cars at the start, and the gap the automatic follow keeps\n"
           "AutoDist=20.0\n"
           "; metres within which a sign shows its lane and its row of pylons\n"
           "ViewDist=%.1f\n"
           "; 1: the driver's car keeps its distance to the lead car by itself\n"
           "AutoFuehr=0\n"
           "\n"
           "[MaxSpeed]\n"
           "; speed limit of the driver's car in km/h, 0 for none\n"
           "Value=%d\n"
           "\n"
           "[Lenkung]\n"
           "Ratio=1.0\n"
           "Progr=1.0\n"
           "\n"
           "[WarnSound]\n"
           "; metres from the centre line beyond which the lane-departure warning sounds\n"
           "MaxValueX=%.1f\n"
           "Volume=0.5\n"
           "\n"
           "[Display]\n"
           "; 1: rev counter and speed\n"
           "Tacho=1\n"
           "; 0 driver's eye, 1 chase camera, 2 bonnet camera\n"
           "Camera=0\n"
           "\n"
           "[Logging]\n"
           "; TCP port of a recording computer, 0 for no network stream\n"
           "Port=0\n"
           "IP=127.0.0.1\n"
           "Nagling=0\n"
           "\n"
           "; [Controller]: the wheel (drivetest --list-controllers shows the axes).\n"
           "; Axes 0 ... 7: X, Y, Z, Rx, Ry, Rz, first slider, second slider.\n"
           "; Device=part of the wheel's name; SteerAxis=N (X); PedalAxis=N, the combined\n"
           "; pedal (Y for drivetest, the first slider for drivetest_slider); AccelAxis=N and\n"
           "; BrakeAxis=N for separate pedals; SteerInvert, PedalInvert, AccelInvert,\n"
           "; BrakeInvert=1 to invert.\n",
           d.name.c_str(), d.view_dist, int(std::lround(d.speed)), 2.5 * d.lane_width);
  return text;
}

std::string strecken_ini(const TrackDesign& design) {
  std::string s = "; Start of each section in metres along the track, written by worldgen.\n[Abschnitte]\n";
  for (int k = 0; k < 10; k++) {
    // Always writes ten keys. The sections beyond those in design.sections get 99999, and each
    // start is rounded to whole metres.
    long start = k < int(design.sections.size()) ? std::lround(design.sections[size_t(k)]) : 99999;
    s += "Strecke" + std::to_string(k + 1) + "=" + std::to_string(start) + "\n";
  }
  return s;
}

// A single entry at distance 0. For example, a speed of 80.4 gives "0,80".
std::string speed_profile(const TrackDescription& d) { return "0," + std::to_string(std::lround(d.speed)) + "\n"; }

std::string lane_profile(const TrackDesign& design) {
  // Lane signs in track order; the entry at 0 continues the last sign's lane
  // on a loop (the centre lane on an open track).
  std::vector<PlacedSign> lanes;
  // Signs with lane 0 name no lane, so they do not enter the profile.
  for (const PlacedSign& g : design.signs)
    if (g.lane > 0) lanes.push_back(g);
  // A loop starts in the lane of its last lane sign. An open track, or one with no lane signs,
  // starts in lane 3.
  int first = design.closed && !lanes.empty() ? lanes.back().lane : 3;
  std::string s = "0," + std::to_string(first) + "\n";
  long last = 0;
  for (const PlacedSign& g : lanes) {
    // Distances must rise strictly, so a change at or before the previous one is dropped. This
    // includes any sign within the first 40 m. For example, signs at 30 and 300 give -10, which is
    // skipped, and then 260.
    long at = std::lround(g.s - 40);
    if (at <= last) continue;
    s += std::to_string(at) + "," + std::to_string(g.lane) + "\n";
    last = at;
  }
  return s;
}

std::string schild_typen_ini() {
  std::string s = "; Sign types of the scenario, written by worldgen.\n"
                  "; SchildSpur: the lane (1 = left ... 5 = right) a sign names; its row of pylons leaves it open.\n"
                  "[SchildSpur]\n";
  // Types 0 ... 4 name lanes 1 ... 5. The info sign is given lane 3.
  for (int k = 0; k < 6; k++) s += std::string(SignTypeNames[k]) + "=" + std::to_string(k < 5 ? k + 1 : 3) + "\n";
  s += "\n; Sichtbar: 1 shown with its pylons, -1 shown without them, 0 hidden.\n[Sichtbar]\n";
  // Only the info sign is shown without its pylons.
  for (int k = 0; k < 6; k++) s += std::string(SignTypeNames[k]) + "=" + (k < 5 ? "1" : "-1") + "\n";
  return s;
}

}  // namespace worldgen
