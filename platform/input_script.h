// Inside the platform layer: the input script's side of the input (its file
// format and loading are plat_script.h). The script feeds its due events into
// the funnel (input_funnel.h).
#pragma once

void script_deliver_due();         // feeds the due events into the funnel
bool script_moves_controller();    // the script has controller axis events
bool script_controller_plugged();  // its controller is plugged in (not after "unplug" until "plug")
void script_begin_frame();         // the next frame number becomes due
