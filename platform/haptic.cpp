// Force feedback common to both backends: the device of the open game
// controller is the backend's (a real wheel) or the recording device (the
// scripted wheel), which keeps what it was told and writes one line per
// effect to the file DRIVETEST_HAPTIC_LOG names.
#include "platform/plat_haptic.h"

#include "platform/backend_ops.h"
#include "platform/haptic_internal.h"
#include "platform/input_identity.h"
#include "platform/plat_os.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Chooses where the effect calls go. With None, every effect call returns false and stop does
// nothing.
enum class HapticDevice { None, Recorder, Backend };
static HapticDevice Open = HapticDevice::None;

// The recording device: every effect a wheel could have, unless a test says otherwise.
static uint32_t RecorderEffects =
    PLAT_HAPTIC_CONSTANT | PLAT_HAPTIC_SPRING | PLAT_HAPTIC_DAMPER | PLAT_HAPTIC_GAIN | PLAT_HAPTIC_AUTOCENTRE;
// What the recording device was last told. plat_haptic_recorded returns a copy, and each scripted
// open resets it to these values.
static PlatHapticRecord Record = {0, false, 0.0f, 0.0f, 0, -1};
static FILE* RecordFile = nullptr;

// One line of the recording file: virtual (or real) ms, the effect and its values.
static void record_line(const char* effect, float level, float damper, uint32_t length_ms) {
  // The file is opened on the first line written. Without the variable, or when the open fails,
  // the line is dropped and the next line tries again.
  if (!RecordFile) {
    const char* name = getenv("DRIVETEST_HAPTIC_LOG");
    if (!name || !name[0]) return;
    RecordFile = fopen(name, "wb");
    if (!RecordFile) return;
    fputs("time_ms,effect,level,damper,length_ms\n", RecordFile);
  }
  fprintf(RecordFile, "%u,%s,%.4f,%.4f,%u\n", plat_tick_ms(), effect, double(level), double(damper), length_ms);
  // Flushed after each line so the file is complete even if it is never closed.
  fflush(RecordFile);
}

// Returns the effect bits of the opened device, or 0. Any open device is closed first. The
// scripted wheel always opens the recorder, even when its effect set is 0; the error text is then
// set, but the recorder stays open so that close is still recorded.
uint32_t plat_haptic_open(const uint8_t instance_guid[16], char* error, size_t size) {
  if (error && size) error[0] = 0;
  plat_haptic_close();
  if (!instance_guid) return 0;
  if (input_identity_scripted(instance_guid)) {
    Open = HapticDevice::Recorder;
    Record = PlatHapticRecord{0, false, 0.0f, 0.0f, 0, -1};
    record_line("open", 0.0f, 0.0f, 0);
    if (RecorderEffects == 0 && error && size) snprintf(error, size, "the scripted wheel has no force feedback");
    return RecorderEffects;
  }
  uint32_t effects = backend_ops().haptic_open(error, size);
  // The backend device counts as open only when it offers at least one effect.
  if (effects) Open = HapticDevice::Backend;
  return effects;
}

void plat_haptic_close() {
  if (Open == HapticDevice::Recorder) {
    Record.playing = false;
    record_line("close", 0.0f, 0.0f, 0);
  }
  if (Open == HapticDevice::Backend) backend_ops().haptic_close();
  Open = HapticDevice::None;
}

bool plat_haptic_constant(float level, uint32_t length_ms) {
  // NaN becomes no force, then the level is clamped to -1..1, so 1.7 becomes 1.
  if (std::isnan(level)) level = 0.0f;
  if (level > 1.0f) level = 1.0f;
  if (level < -1.0f) level = -1.0f;
  if (Open == HapticDevice::Backend) return backend_ops().haptic_constant(level, length_ms);
  // The recorder accepts only effects in its configured set; a refused call leaves the record
  // unchanged.
  if (Open != HapticDevice::Recorder || !(RecorderEffects & PLAT_HAPTIC_CONSTANT)) return false;
  Record.sends++;
  Record.playing = true;
  Record.level = level;
  Record.damper = 0.0f;
  Record.length_ms = length_ms;
  record_line("constant", level, 0.0f, length_ms);
  return true;
}

bool plat_haptic_spring_damper(float spring, float damper, uint32_t length_ms) {
  // NaN counts as none.
  spring = spring > 0.0f ? (spring > 1.0f ? 1.0f : spring) : 0.0f;
  damper = damper > 0.0f ? (damper > 1.0f ? 1.0f : damper) : 0.0f;
  if (Open == HapticDevice::Backend) return backend_ops().haptic_spring_damper(spring, damper, length_ms);
  // Either bit is enough for the combined effect, and the level field holds the spring strength.
  if (Open != HapticDevice::Recorder || !(RecorderEffects & (PLAT_HAPTIC_SPRING | PLAT_HAPTIC_DAMPER))) return false;
  Record.sends++;
  Record.playing = true;
  Record.level = spring;
  Record.damper = damper;
  Record.length_ms = length_ms;
  record_line("spring_damper", spring, damper, length_ms);
  return true;
}

void plat_haptic_stop() {
  if (Open == HapticDevice::Backend) backend_ops().haptic_stop();
  // Stop on the recorder does not check the effect set.
  if (Open != HapticDevice::Recorder) return;
  Record.playing = false;
  record_line("stop", 0.0f, 0.0f, 0);
}

bool plat_haptic_autocentre(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (Open == HapticDevice::Backend) return backend_ops().haptic_autocentre(percent);
  if (Open != HapticDevice::Recorder || !(RecorderEffects & PLAT_HAPTIC_AUTOCENTRE)) return false;
  Record.autocentre = percent;
  // Kept as a percent but written as a fraction, so 40 is logged as 0.4000.
  record_line("autocentre", float(percent) / 100.0f, 0.0f, 0);
  return true;
}

// Joins the names of the set bits in table order with ", ". A name that does not fit is cut short
// by snprintf and ends the list. When no listed bit is set, the text is "none".
void plat_haptic_effect_names(uint32_t effects, char* out, size_t size) {
  if (!out || !size) return;
  static const struct {
    uint32_t bit;
    const char* name;
  } Names[] = {{PLAT_HAPTIC_CONSTANT, "constant force"},
               {PLAT_HAPTIC_SPRING, "spring"},
               {PLAT_HAPTIC_DAMPER, "damper"},
               {PLAT_HAPTIC_GAIN, "gain"},
               {PLAT_HAPTIC_AUTOCENTRE, "autocentre"}};
  out[0] = 0;
  size_t used = 0;
  for (const auto& n : Names) {
    if (!(effects & n.bit)) continue;
    int w = snprintf(out + used, size - used, "%s%s", used ? ", " : "", n.name);
    if (w < 0 || size_t(w) >= size - used) break;
    used += size_t(w);
  }
  if (!out[0]) snprintf(out, size, "none");
}

// Changes what the next scripted open returns, and applies at once to the effect calls of an open
// recorder.
void plat_haptic_recorder_set_effects(uint32_t effects) { RecorderEffects = effects; }

uint32_t haptic_recorder_effects() { return RecorderEffects; }

PlatHapticRecord plat_haptic_recorded() { return Record; }
