// The looping stream buffer of the sound output, common to both backends: its
// bytes, the play cursor, play and stop, the two-region lock, and the capture
// of what is played to a WAV file (--audio-out).
#include "platform/plat_audio.h"

#include "platform/audio_internal.h"
#include "platform/backend_ops.h"
#include "platform/plat_os.h"

#include <cstdio>
#include <cstring>
#include <string>

static uint8_t Ring[PlatAudioBufferBytes];
static uint32_t PlayByte = 0;  // next byte the device plays
static bool Open = false;
static bool Playing = false;
static bool Locked = false;
static int FailLocks = 0;

static std::string CapturePath;
static FILE* Capture = nullptr;
static uint64_t CapturedBytes = 0;

static void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// The canonical 44-byte header of a 48 kHz 16-bit stereo PCM file with
// data_bytes of samples (the sizes saturate at what a RIFF file can hold).
static void capture_header(uint8_t h[44], uint64_t data_bytes) {
  uint32_t data = data_bytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(data_bytes);
  memcpy(h, "RIFF", 4);
  put_u32(h + 4, 36 + data);
  memcpy(h + 8, "WAVEfmt ", 8);
  put_u32(h + 16, 16);
  h[20] = 1, h[21] = 0;  // PCM
  h[22] = 2, h[23] = 0;  // channels
  put_u32(h + 24, uint32_t(PlatAudioRate));
  put_u32(h + 28, uint32_t(PlatAudioRate) * PlatAudioFrameBytes);
  h[32] = uint8_t(PlatAudioFrameBytes), h[33] = 0;
  h[34] = 16, h[35] = 0;
  memcpy(h + 36, "data", 4);
  put_u32(h + 40, data);
}

static void capture_open() {
  CapturedBytes = 0;
  if (CapturePath.empty()) return;
  Capture = fopen(CapturePath.c_str(), "wb");
  if (!Capture) {
    std::string line = "Sound capture: cannot write \"" + CapturePath + "\"\n";
    plat_debug_output(line.c_str());
    return;
  }
  uint8_t h[44];
  capture_header(h, 0);
  fwrite(h, 1, sizeof h, Capture);
}

static void capture_close() {
  if (!Capture) return;
  uint8_t h[44];
  capture_header(h, CapturedBytes);
  fflush(Capture);
  if (fseek(Capture, 0, SEEK_SET) == 0) fwrite(h, 1, sizeof h, Capture);
  fclose(Capture);
  Capture = nullptr;
}

void audio_play_out(uint8_t* out, uint32_t bytes) {
  if (!out && !Capture) {
    PlayByte = uint32_t((uint64_t(PlayByte) + bytes) % PlatAudioBufferBytes);
    return;
  }
  while (bytes > 0) {
    uint32_t run = PlatAudioBufferBytes - PlayByte;
    if (run > bytes) run = bytes;
    if (out) {
      memcpy(out, Ring + PlayByte, run);
      out += run;
    }
    if (Capture && fwrite(Ring + PlayByte, 1, run, Capture) == run) CapturedBytes += run;
    PlayByte = (PlayByte + run) % PlatAudioBufferBytes;
    bytes -= run;
  }
}

// The device's reading of the buffer is held off while the program touches
// the cursor or the bytes (a clock-driven device first catches up).
static void guard_begin() { backend_ops().audio_guard_begin(); }
static void guard_end() { backend_ops().audio_guard_end(); }

void plat_audio_set_capture_file(const char* host_path) { CapturePath = host_path ? host_path : ""; }

bool plat_audio_open(char* error, size_t size) {
  if (error && size) error[0] = 0;
  plat_audio_close();
  memset(Ring, 0, sizeof Ring);
  PlayByte = 0;
  Playing = false;
  Locked = false;
  FailLocks = 0;
  if (!backend_ops().audio_open(error, size)) return false;
  Open = true;
  capture_open();
  return true;
}

void plat_audio_close() {
  if (!Open) return;
  plat_audio_stop();
  backend_ops().audio_close();
  Open = false;
  capture_close();
}

bool plat_audio_is_open() { return Open; }

void plat_audio_play() {
  if (!Open || Playing) return;
  guard_begin();
  Playing = true;
  backend_ops().audio_start(plat_tick_ms());
  guard_end();
}

void plat_audio_stop() {
  if (!Open || !Playing) return;
  guard_begin();
  Playing = false;
  guard_end();
}

bool plat_audio_is_playing() { return Playing; }

bool plat_audio_play_cursor(uint32_t* byte_offset) {
  if (!Open) return false;
  guard_begin();
  *byte_offset = PlayByte;
  guard_end();
  return true;
}

bool plat_audio_lock(uint32_t offset, uint32_t bytes, PlatAudioRegion regions[2]) {
  if (!Open || Locked || offset >= PlatAudioBufferBytes || bytes == 0 || bytes > PlatAudioBufferBytes) return false;
  if (FailLocks > 0) {
    FailLocks--;
    return false;
  }
  guard_begin();
  uint32_t first = PlatAudioBufferBytes - offset;
  if (first > bytes) first = bytes;
  regions[0] = PlatAudioRegion{Ring + offset, first};
  regions[1] = PlatAudioRegion{Ring, bytes - first};
  Locked = true;
  return true;
}

void plat_audio_unlock() {
  if (!Locked) return;
  Locked = false;
  guard_end();
}

void plat_audio_fail_next_locks(int n) { FailLocks = n; }

bool audio_is_playing() { return Playing; }
