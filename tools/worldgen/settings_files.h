// The settings files of the working directory: Config.ini for a lane-change
// drive, Strecken.ini with the sections of the track, the lead car's speed
// and lane profiles, and SchildTypen.ini with the lane of each sign type.
#pragma once
#include <string>

#include "tools/worldgen/track_description.h"
#include "tools/worldgen/track_design.h"

namespace worldgen {

// Object type names of the signs: lanes 1 ... 5, then the sign without pylons.
extern const char* const SignTypeNames[6];

std::string config_ini(const TrackDescription& desc);
// Sections 1 ... 10; unused ones start beyond any track (a missing key would
// count as a start at 0 and put every distance into section 10).
std::string strecken_ini(const TrackDesign& design);
std::string speed_profile(const TrackDescription& desc);
// The lead car changes to each sign's lane 40 m before the sign.
std::string lane_profile(const TrackDesign& design);
std::string schild_typen_ini();

}  // namespace worldgen
