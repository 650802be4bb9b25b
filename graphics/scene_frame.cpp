// The frame statistics of the scene passes.
#include "graphics/scene_frame.h"

SceneStats SceneStatistics;

void clear_scene_counters() {
  SceneStatistics.triangles = 0;
  SceneStatistics.ground_draw_calls = 0;
  SceneStatistics.state_changes = 0;
}
