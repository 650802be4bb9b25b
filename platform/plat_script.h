// The input script: timed input events fed into the platform layer as if they
// came from the devices, so a drive can be replayed exactly. The format is
// line based ("<when> <event> <args>", '#' starts a comment) and described in
// the README.
#pragma once
#include <cstddef>

// Reads a script file and makes it the active script, replacing any other.
// On a bad line or an unreadable file nothing changes and error holds
// "FILE:LINE: reason" (or "FILE: reason"), cut to size - 1 characters.
bool plat_script_load(const char* path, char* error, size_t size);
// The same from text in memory; name stands for the file in error messages.
bool plat_script_load_text(const char* text, const char* name, char* error, size_t size);
// Drops the active script.
void plat_script_unload();
// True when the active script presses Escape (keydown 0x01) somewhere, the
// key that ends the drive.
bool plat_script_presses_escape();
