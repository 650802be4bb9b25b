// The sound output: one looping stream buffer of 4096 frames of 48 kHz,
// 16-bit signed stereo (16,384 bytes), played by the device from a play
// cursor that wraps at the end. The program's mixer fills it through a lock
// of up to two regions (the second one where the locked range wraps).
// Backends: sdl plays it through SDL's audio callback; headless moves the
// cursor with the millisecond clock (real or virtual). Either can also write
// every frame it plays to a WAV file.
#pragma once
#include <cstddef>
#include <cstdint>

const int32_t PlatAudioRate = 48000;        // frames per second
const uint32_t PlatAudioFrameBytes = 4;     // left, right: 16-bit little-endian each
const uint32_t PlatAudioBufferBytes = 16384;

// --audio-out: every frame played from now on also goes to this WAV file
// (host path, 48 kHz 16-bit stereo). Set before plat_audio_open; nullptr = none.
// The file stops at the largest sample count a WAV file can hold (about 6 h
// 12 min of sound): it is finished there, with one debug line, and stays a
// valid WAV file of everything up to that moment.
void plat_audio_set_capture_file(const char* host_path);
// For tests: the capture stops after data_bytes of samples (whole frames)
// instead of at the format's limit; 0 restores the format's limit.
void plat_audio_set_capture_limit(uint64_t data_bytes);

// Opens the output device and a zeroed, stopped buffer with the cursor at 0.
// False (reason in error) when there is no audio device. Opening an open
// output closes it first.
bool plat_audio_open(char* error, size_t size);
// Stops, closes the device and finishes the capture file.
void plat_audio_close();
bool plat_audio_is_open();

// Starts looping playback from the cursor (a playing buffer keeps playing).
void plat_audio_play();
// Stops playback; cursor and contents stay.
void plat_audio_stop();
bool plat_audio_is_playing();

// Byte offset of the next byte the device plays, 0 ... 16,383 (a multiple of 4).
bool plat_audio_play_cursor(uint32_t* byte_offset);

// Locks bytes (at most the buffer size) from offset for writing: region 0 runs
// to the end of the buffer at most, region 1 continues from the buffer start
// (0 bytes when the range does not wrap). False when the range is invalid or
// the buffer is not open. Every successful lock is followed by plat_audio_unlock.
struct PlatAudioRegion {
  uint8_t* data;
  uint32_t bytes;
};
bool plat_audio_lock(uint32_t offset, uint32_t bytes, PlatAudioRegion regions[2]);
void plat_audio_unlock();

// For tests: the next n locks fail (as a lost buffer would).
void plat_audio_fail_next_locks(int n);
