// Writing a complete working directory from a track description: settings,
// the standard assets, two cars and the scenario with its track. The same
// description always gives byte-identical files.
#pragma once
#include <string>

#include "tools/worldgen/output.h"
#include "tools/worldgen/track_description.h"

namespace worldgen {

struct WorldSummary {
  double track_metres = 0;  // length of the track
  int track_point_total = 0, signs = 0, trees = 0, houses = 0;
  int cells = 0, quads = 0, triangles = 0, vertex_groups = 0;
};

// Writes the world of desc into out_dir (created when missing). False with
// a message when the description cannot be built or a file cannot be written.
bool generate_world(const TrackDescription& desc, const std::string& out_dir, WorldOutput* out, WorldSummary* summary,
                    std::string* error);

}  // namespace worldgen
