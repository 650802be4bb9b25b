// worldgen: writes a complete working directory for drivetest, the sample
// world by default or a world from a track description.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_files.h"
#include "platform/plat_os.h"
#include "tools/worldgen/worldgen.h"

using namespace worldgen;

// Prints the help text to standard error and returns 2. main passes that on as its exit status for
// every argument error, while read, parse and write failures return 1.
static int usage() {
  fprintf(stderr,
          "usage: worldgen [--track FILE] OUTDIR\n"
          "  Writes a working directory for drivetest into OUTDIR: settings, the\n"
          "  standard assets, the cars and a scenario. Without --track it is the\n"
          "  sample world (scenario Vexar, car kzl); FILE is a track description\n"
          "  (see the README).\n");
  return 2;
}

int main(int argc, char** argv) {
  const char* track = nullptr;
  const char* out_dir = nullptr;
  // --track takes the next argument as its file. A trailing --track with nothing after it falls
  // through to the dash test and prints usage, as does any unknown option or a second folder.
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--track") == 0 && i + 1 < argc) track = argv[++i];
    else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return usage();
    else if (argv[i][0] == '-' || out_dir) return usage();
    else out_dir = argv[i];
  }
  if (!out_dir) return usage();

  // Without --track the built-in description goes through the same parser as a file would, so both
  // worlds take one path from here on.
  std::string text = default_track_description();
  std::string source = "the sample world";
  if (track) {
    FILE* f = plat_fopen(track, "rb");
    if (!f) {
      fprintf(stderr, "worldgen: cannot read %s\n", track);
      return 1;
    }
    text.clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= (1u << 20)) text.append(buf, n);
    fclose(f);
    if (text.size() > (1u << 20)) {
      fprintf(stderr, "worldgen: %s is larger than 1 MB; a track description is a short text\n", track);
      return 1;
    }
    source = track;
  }
  TrackDescription desc;
  std::string error;
  if (!parse_track_description(text, &desc, &error)) {
    fprintf(stderr, "worldgen: %s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  // Only generation is timed: the printed seconds cover generate_world, not argument handling or
  // parsing.
  uint32_t t0 = plat_tick_ms();
  WorldOutput out;
  WorldSummary sum;
  if (!generate_world(desc, out_dir, &out, &sum, &error)) {
    // A file that could not be written names itself; anything else is the
    // description's fault, and names the description.
    if (!out.error.empty() && error == out.error)
      fprintf(stderr, "worldgen: %s\n", error.c_str());
    else
      fprintf(stderr, "worldgen: %s: %s\n", source.c_str(), error.c_str());
    return 1;
  }
  int64_t total = 0;
  for (const WrittenFile& f : out.files) {
    printf("%10lld  %s\n", (long long)f.size, f.path.c_str());
    total += f.size;
  }
  printf("Wrote %zu files, %.1f MB, into %s in %.1f s.\n", out.files.size(), total / 1048576.0, out_dir,
         (plat_tick_ms() - t0) / 1000.0);
  printf("Scenario %s: track %.0f m, %d points, %d signs, %d trees, %d buildings; %d grid cells, %d quads, %d triangles.\n",
         desc.name.c_str(), sum.track_metres, sum.track_point_total, sum.signs, sum.trees, sum.houses, sum.cells, sum.quads,
         sum.triangles);
  return 0;
}
