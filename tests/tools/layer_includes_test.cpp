// The build's include check (cmake/check_layer_includes.cmake): on small
// source trees written here, an include that runs up a layer, across to a
// sibling the folder neither draws nor drives, or into a platform backend's
// private header fails; the includes the layers allow pass. The real tree
// passes too.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// Runs the check over tree; its exit status and what it printed.
int run_check(const std::string& tree, std::string* output) {
  TempDir out;
  const std::string log = out.file("log.txt");
  const std::string command = std::string("\"") + DT_CMAKE_COMMAND + "\" -DSOURCE_DIR=\"" + tree + "\" -P \"" +
                              DT_SOURCE_DIR + "/cmake/check_layer_includes.cmake\" > \"" + log + "\" 2>&1";
  int status = std::system(command.c_str());
  *output = read_file_bytes(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LayerIncludes, EachIncludeIsJudgedByTheLayersOfItsFolders) {
  const struct {
    const char* name;
    const char* file;
    const char* include;
    bool passes;
  } cases[] = {
      {"a lower layer", "vehicle/tyres.cpp", "track/ground.h", true},
      {"its own folder", "track/track.cpp", "track/ground.h", true},
      {"a header up from the bottom", "common/vecmath.h", "platform/plat_gfx.h", true},
      {"graphics draws what vehicle owns", "graphics/car_draw.h", "vehicle/car_state.h", true},
      {"input drives the car of vehicle", "input/driver_controls.cpp", "vehicle/car_state.h", true},
      {"a backend its own private header", "platform/sdl/sdl_audio.cpp", "platform/sdl/sdl_backend.h", true},
      {"a header of a higher layer", "track/ground.h", "vehicle/car_state.h", false},
      {"the top from the bottom", "platform/window.cpp", "app/session.h", false},
      {"a source of a lower layer up to cars", "vehicle/step_car.cpp", "cars/car_spec.h", false},
      {"a sibling it neither draws nor drives", "sound/mixer.cpp", "vehicle/car_state.h", false},
      {"vehicle back to graphics", "vehicle/effects.cpp", "graphics/device.h", false},
      {"neutral platform code into a backend", "platform/window.cpp", "platform/sdl/sdl_backend.h", false},
      {"one backend into the other", "platform/headless/headless_audio.cpp", "platform/sdl/sdl_backend.h", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    tree.write("common/services.h", "#pragma once\n#include <cstdint>\n");
    tree.write(c.file, std::string("// what it owns\n#include \"") + c.include + "\"\n");
    std::string output;
    int status = run_check(tree.path.string(), &output);
    if (c.passes) {
      EXPECT_EQ(status, 0) << output;
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(output.find(std::string(c.file) + ": includes " + c.include), std::string::npos) << output;
    }
  }
}

TEST(LayerIncludes, TheSourceTreePasses) {
  std::string output;
  EXPECT_EQ(run_check(DT_SOURCE_DIR, &output), 0) << output;
}

}  // namespace
