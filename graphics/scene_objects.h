// The sign pass (road signs, their pylon rows and empty boards) and the object
// pass (the nearest placed objects and billboards of the visible cells).
// Parts of render_scene; they run after begin_meshes.
#pragma once
#include <cstdint>

struct SceneFrame;
struct VisibleCell;

// Every placed sign by its distance along the track from the viewed car.
void sign_pass(const SceneFrame& frame);
// The candidates of the visible cells (count of them, nearest first).
void collect_objects(const VisibleCell* cells, int32_t count);
// The nearest ObjectDrawLimit candidates, farthest first; sets objects_drawn.
void draw_objects();
// Candidates collected by the last collect_objects (tests).
int32_t collected_object_count();
void release_object_list();
