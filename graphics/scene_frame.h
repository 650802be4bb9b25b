// What the passes of a frame's scene share: the renderer's limits, the
// session's SceneFrame record, the visible cells handed from the visibility
// pass to the object pass, and the frame statistics the debug HUD shows.
#pragma once
#include <cstdint>

struct CarState;
struct SkidSegment;

// View range in grid cells around the camera (a circle of this radius).
const int32_t VisRangeVal = 15;
// Visible cells searched at most per frame; the search stops after the cell
// that brings the list above this.
const int32_t VisibleCellLimit = 1088;
// Placed objects drawn at most per frame (the nearest ones).
const int32_t ObjectDrawLimit = 2500;
// The object collection stops after the cell that brings it above this.
const int32_t ObjectCollectLimit = 3000;
// Room of the object list.
const int32_t ObjectListSize = 8192;
// Signs farther than the reading distance but nearer than this (world units)
// show the empty board.
const float EmptySignDistance = 6000.0f;
// Exponential fog per world unit.
const float FogDensity = 0.00007f;

// What the frame's drawing needs from the session.
struct SceneFrame {
  float view_track_dist;  // track distance of the viewed car (world units)
  float sign_view_dist;   // signs nearer than this show their lane and pylon row (world units)
  bool signs_on;          // false while a lead car drives: no signs, no pylons
  bool first_frame;       // the first frame of a run (the screen buffer is not touched)
  int32_t pylon_mesh;     // mesh handles, negative when missing
  int32_t sign_mesh;      // the empty sign board
  // Far ground is drawn with fewer triangles where that moves no point of it
  // by more than this many pixels; 0 draws every cell in full detail.
  float ground_detail_px = 0;
  // The tyre marks drawn after the ground: the committed segments and the
  // cars whose wheels' open segments are drawn too (null / 0: none).
  const SkidSegment* skid_ring = nullptr;
  int32_t skid_count = 0;
  const CarState* cars = nullptr;
  int32_t car_count = 0;
};

// The stage timers of render_scene: indices of SceneStats::stage_ms.
enum SceneStage : int32_t {
  STAGE_VISIBILITY = 0,   // visibility, quad sort, sign pass, object collection and sort
  STAGE_DRAW = 1,         // sky, ground and drawing the objects
  STAGE_BUFFER_WAIT = 2,  // the screen-buffer touch that waits for the previous frame
  STAGE_SKID_MARKS = 3,   // the skid marks
  SceneStageCount = 4,
};

// Statistics of the frame for the debug HUD. The main loop clears triangles,
// ground_draw_calls and state_changes before each frame; objects_drawn and the
// stage times are set by render_scene.
struct SceneStats {
  uint32_t triangles;          // ground quads, billboards and meshes
  uint32_t ground_draw_calls;
  uint32_t state_changes;      // texture sets switched in the ground pass
  uint32_t objects_drawn;      // placed objects and billboards of the object pass
  uint32_t stage_ms[SceneStageCount];  // ms, by SceneStage
};
extern SceneStats SceneStatistics;

// A visible cell of the frame, nearest first.
struct VisibleCell {
  int32_t cell;       // cell number
  float offset[2];    // repeat offset x, z (world units) of a cell beyond the grid
  int32_t distance;   // whole units from the camera to the (shifted) sphere centre
};
// Clears the three counters the main loop clears before each frame.
void clear_scene_counters();
