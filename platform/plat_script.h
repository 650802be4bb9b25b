// The input script: timed input events fed into the platform layer as if they
// came from the devices, so a drive can be replayed exactly. The format is
// line based ("<when> <event> <args>", '#' starts a comment) and described in
// the README.
#pragma once
#include <cstddef>
#include <cstdint>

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

// What a script recorded from a live drive carries beside its input events:
// the measured duration of each frame ("frame N frametime MS") and the UTC
// clock of the drive log at its start ("frame 0 utc MS"). False when the
// active script has no such line (for that frame).
bool plat_script_frame_ms(uint32_t frame, uint32_t* ms);
bool plat_script_has_frame_times();
bool plat_script_utc(int64_t* utc_ms);

// Recording: every input that enters the platform layer from now on (keys,
// characters, virtual-key messages, mouse, controller axes, close requests,
// the opened game controller) is written to path as script lines by frame
// number, so that --script replays the drive. False with the reason in error
// when the file cannot be created.
bool plat_script_record_start(const char* path, char* error, size_t size);
// The measured duration of the frame about to start (before its input is read).
void plat_script_record_frame_ms(uint32_t ms);
// The drive log clock at its start.
void plat_script_record_utc(int64_t utc_ms);
// Ends the recording and closes the file.
void plat_script_record_stop();
