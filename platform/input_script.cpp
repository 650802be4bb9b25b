// The input script: parsing the timed event lines and feeding the events that
// are due into the input funnel. Events are delivered in file order; a line
// waits until its time has come and holds back the lines after it.
#include "platform/plat_script.h"

#include "platform/input_funnel.h"
#include "platform/input_script.h"
#include "platform/os_files.h"
#include "platform/plat_os.h"
#include "platform/plat_window.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The two values double as indexes into the per-kind latest-time array in parse_script, so they
// must stay 0 and 1.
enum WhenKind : uint8_t { WHEN_FRAME, WHEN_MS };
enum EventType : uint8_t { EV_KEYDOWN, EV_KEYUP, EV_VKEY, EV_CHAR, EV_AXIS, EV_MOUSE, EV_BUTTON, EV_CLOSE, EV_UNPLUG, EV_PLUG };

// One parsed line; which of a and b are used, and what they mean, depends on type as parse_event
// fills them.
struct ScriptEvent {
  WhenKind when_kind;
  EventType type;
  uint32_t when;  // frame number, or ms since the script was loaded
  int32_t a, b;   // arguments by type (code, axis and value, motion, button and state)
};

// A script of a very long drive stays far below these; they only bound memory
// and time. A recorded two-hour drive is a few MiB of text.
static const size_t MaxEvents = 20000000;
// 64 MiB; plat_script_load refuses a larger file before parsing, and the same figure is spelt out
// in its error text.
static const size_t MaxScriptBytes = size_t(64) << 20;

static std::vector<ScriptEvent> Events;
// Index of the first event not yet delivered; events before it are never looked at again.
static size_t NextEvent = 0;
// Raised by script_begin_frame, so the first frame is 1 and "frame 0" events fall due at the first
// pump, even before any frame begins.
static uint32_t FrameNumber = 0;  // 0 before the first frame
// Set when a script is loaded; "ms" times count from this tick.
static uint32_t StartTick = 0;
// Set when the script has axis, plug or unplug events or a "controller" line; the device list then
// offers the scripted wheel.
static bool MovesController = false;
static bool ControllerPlugged = true;  // the scripted controller; "unplug" and "plug" change it
static bool PressesEscape = false;

// DirectInput code of Escape, the key that ends the drive.
static const int32_t EscapeKeyCode = 0x01;
// Never a real duration, since parse_fact caps frametime at 60000.
static const uint32_t NoFrameMs = 0xFFFFFFFFu;
static std::vector<uint32_t> FrameMs;  // recorded frame durations by frame number; NoFrameMs = none
static bool HasFrameTimes = false;
static bool HasUtc = false;
static int64_t Utc = 0;

// What a recording carries beside events.
struct ScriptFacts {
  std::vector<uint32_t> frame_ms;
  bool has_frame_times = false;
  bool has_utc = false;
  int64_t utc = 0;
  bool controller = false;
};

// Position in this table is the axis index passed to funnel_axis.
static const char* const AxisNames[8] = {"x", "y", "z", "rx", "ry", "rz", "slider", "slider2"};

// The format attribute lets the compiler check each call's arguments against its format string.
static void set_error(char* error, size_t size, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));
static void set_error(char* error, size_t size, const char* format, ...) {
  if (!error || size == 0) return;
  va_list args;
  va_start(args, format);
  vsnprintf(error, size, format, args);
  va_end(args);
}

// Unsigned number: decimal digits, or 0x and hex digits; the whole token.
static bool parse_unsigned(const std::string& t, uint64_t max, uint32_t* out) {
  if (t.empty()) return false;
  int base = 10;
  size_t start = 0;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    start = 2;
  }
  uint64_t v = 0;
  for (size_t i = start; i < t.size(); i++) {
    char c = t[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    v = v * uint64_t(base) + uint64_t(digit);
    if (v > max) return false;
  }
  *out = uint32_t(v);
  return true;
}

// Signed decimal within -max ... max.
static bool parse_signed(const std::string& t, int32_t max, int32_t* out) {
  bool negative = !t.empty() && t[0] == '-';
  std::string digits = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? t.substr(1) : t;
  // Digits are checked here so that parse_unsigned cannot take a hex form such as "-0x10".
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  uint32_t v;
  if (!parse_unsigned(digits, uint64_t(max), &v)) return false;
  *out = negative ? -int32_t(v) : int32_t(v);
  return true;
}

static bool fail(std::string* reason, const std::string& text) {
  *reason = text;
  return false;
}

// Splits on spaces, tabs and carriage returns; "#" ends the line only at the start of a token, so
// "frame 3 keydown 0x1E # A" yields four tokens.
static std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    if (i >= line.size() || line[i] == '#') break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') i++;
    tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Parses one line's tokens into ev; on failure reason names the fault.
static bool parse_event(const std::vector<std::string>& t, ScriptEvent* ev, std::string* reason) {
  if (t[0] == "frame") ev->when_kind = WHEN_FRAME;
  else if (t[0] == "ms") ev->when_kind = WHEN_MS;
  else return fail(reason, "expected \"frame\" or \"ms\", found \"" + t[0] + "\"");
  if (t.size() < 2 || !parse_unsigned(t[1], 0xFFFFFFFFu, &ev->when))
    return fail(reason, "expected a time (a number) after \"" + t[0] + "\"");
  if (t.size() < 3) return fail(reason, "missing event");
  const std::string& name = t[2];
  size_t want = 0;  // arguments the event takes
  uint32_t u = 0;
  ev->a = ev->b = 0;
  if (name == "keydown" || name == "keyup" || name == "vkey") {
    ev->type = name == "keydown" ? EV_KEYDOWN : name == "keyup" ? EV_KEYUP : EV_VKEY;
    want = 1;
    if (t.size() < 4 || !parse_unsigned(t[3], 255, &u) || u == 0)
      return fail(reason, "expected a key code 1 ... 255 (decimal or 0x hex)");
    ev->a = int32_t(u);
  } else if (name == "char") {
    ev->type = EV_CHAR;
    want = 1;
    if (t.size() < 4) return fail(reason, "expected a character or a character code");
    // A single character is taken literally, so "char 7" queues code 55 and "char 55" queues code
    // 55 as well.
    if (t[3].size() == 1) {
      ev->a = uint8_t(t[3][0]);
    } else if (parse_unsigned(t[3], 255, &u)) {
      ev->a = int32_t(u);
    } else {
      return fail(reason, "expected one character or a character code 0 ... 255");
    }
  } else if (name == "axis") {
    ev->type = EV_AXIS;
    want = 2;
    // -1 marks "no axis name matched" for the check below.
    ev->a = -1;
    for (int i = 0; i < 8 && t.size() >= 4; i++)
      if (t[3] == AxisNames[i]) ev->a = i;
    if (ev->a < 0) return fail(reason, "expected an axis: x, y, z, rx, ry, rz, slider or slider2");
    if (t.size() < 5 || !parse_unsigned(t[4], 65535, &u)) return fail(reason, "expected a raw axis value 0 ... 65535");
    ev->b = int32_t(u);
  } else if (name == "mouse") {
    ev->type = EV_MOUSE;
    want = 2;
    if (t.size() < 5 || !parse_signed(t[3], 1000000, &ev->a) || !parse_signed(t[4], 1000000, &ev->b))
      return fail(reason, "expected mouse motion dx dy (whole numbers within 1000000)");
  } else if (name == "button") {
    ev->type = EV_BUTTON;
    want = 2;
    if (t.size() < 4 || !parse_unsigned(t[3], 4, &u) || u == 0) return fail(reason, "expected a mouse button 1 ... 4");
    ev->a = int32_t(u) - 1;
    if (t.size() < 5 || (t[4] != "down" && t[4] != "up")) return fail(reason, "expected \"down\" or \"up\"");
    ev->b = t[4] == "down";
  } else if (name == "close") {
    ev->type = EV_CLOSE;
  } else if (name == "unplug" || name == "plug") {
    ev->type = name == "unplug" ? EV_UNPLUG : EV_PLUG;
  } else {
    return fail(reason, "unknown event \"" + name + "\"");
  }
  if (t.size() > 3 + want) return fail(reason, "unexpected \"" + t[3 + want] + "\" after the event");
  return true;
}

// The lines a recording adds: "frame N frametime MS", "frame 0 utc MS" and
// "frame 0 controller". True when the line is one of them (reason set when it
// is one but malformed).
static bool parse_fact(const std::vector<std::string>& t, ScriptFacts* facts, std::string* reason) {
  if (t.size() < 3 || (t[2] != "frametime" && t[2] != "utc" && t[2] != "controller")) return false;
  uint32_t frame = 0;
  if (t[0] != "frame" || !parse_unsigned(t[1], 0xFFFFFFFFu, &frame)) {
    *reason = "\"" + t[2] + "\" needs a frame number (\"frame N\")";
    return true;
  }
  if (t[2] == "controller") {
    if (t.size() != 3) *reason = "unexpected \"" + t[3] + "\" after the event";
    facts->controller = true;
  } else if (t[2] == "frametime") {
    uint32_t ms = 0;
    if (t.size() != 4 || !parse_unsigned(t[3], 60000, &ms) || frame == 0 || frame > MaxEvents)
      *reason = "expected \"frame N frametime MS\" with N 1 ... 20000000 and MS 0 ... 60000";
    else {
      // Frames without a frametime line are filled with NoFrameMs, so plat_script_frame_ms reports
      // them as absent.
      if (facts->frame_ms.size() <= frame) facts->frame_ms.resize(size_t(frame) + 1, NoFrameMs);
      facts->frame_ms[frame] = ms;
      facts->has_frame_times = true;
    }
  } else {
    int32_t high = 0;
    uint32_t low = 0;
    // Milliseconds since 1970 need more than 32 bits: up to 16 digits.
    const std::string& v = t.size() == 4 ? t[3] : std::string();
    bool ok = v.size() >= 1 && v.size() <= 16 && v.find_first_not_of("0123456789") == std::string::npos;
    // Split into the last 8 digits and at most 8 before them: "123456789012" gives high 1234 and
    // low 56789012, which combine below to 123456789012.
    if (ok && v.size() > 8) ok = parse_signed(v.substr(0, v.size() - 8), 99999999, &high) && parse_unsigned(v.substr(v.size() - 8), 99999999, &low);
    else if (ok) ok = parse_unsigned(v, 99999999, &low);
    if (!ok) *reason = "expected \"frame 0 utc MS\" with MS the milliseconds since 1970";
    facts->utc = int64_t(high) * 100000000 + low;
    facts->has_utc = ok;
  }
  return true;
}

// Everything is parsed into locals first, so a script that fails to parse leaves the previously
// loaded one, and its position, untouched.
static bool parse_script(const std::string& text, const char* name, char* error, size_t size) {
  std::vector<ScriptEvent> events;
  ScriptFacts facts;
  bool moves_controller = false, presses_escape = false;
  uint32_t last[2] = {0, 0};  // latest time per kind, for the order check
  size_t pos = 0;
  int line_number = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // A final newline moves pos past the end, so it adds no empty extra line.
    pos = end + 1;
    line_number++;
    std::vector<std::string> t = tokens_of(line);
    if (t.empty()) continue;
    ScriptEvent ev;
    std::string reason;
    // Fact lines also begin with "frame N", so they are tried first; parse_event would reject
    // "frametime" as an unknown event.
    if (parse_fact(t, &facts, &reason)) {
      if (reason.empty()) continue;
      set_error(error, size, "%s:%d: %s", name, line_number, reason.c_str());
      return false;
    }
    if (!parse_event(t, &ev, &reason)) {
      set_error(error, size, "%s:%d: %s", name, line_number, reason.c_str());
      return false;
    }
    // Frame times and ms times are ordered separately, and equal times are allowed. Lines of the
    // two kinds may interleave, but delivery still keeps file order.
    if (ev.when < last[ev.when_kind]) {
      set_error(error, size, "%s:%d: time %u lies before the previous \"%s\" line (%u)", name, line_number, ev.when,
                ev.when_kind == WHEN_FRAME ? "frame" : "ms", last[ev.when_kind]);
      return false;
    }
    if (events.size() >= MaxEvents) {
      set_error(error, size, "%s:%d: more than %zu events", name, line_number, MaxEvents);
      return false;
    }
    last[ev.when_kind] = ev.when;
    if (ev.type == EV_AXIS || ev.type == EV_UNPLUG || ev.type == EV_PLUG) moves_controller = true;
    if (ev.type == EV_KEYDOWN && ev.a == EscapeKeyCode) presses_escape = true;
    events.push_back(ev);
  }
  Events.swap(events);
  NextEvent = 0;
  FrameNumber = 0;
  // Loading restarts the ms clock and frame count, so a script loaded mid-drive counts its times
  // from the load.
  StartTick = plat_tick_ms();
  PressesEscape = presses_escape;
  MovesController = moves_controller || facts.controller;
  // Each script starts with its controller plugged in.
  ControllerPlugged = true;
  FrameMs.swap(facts.frame_ms);
  HasFrameTimes = facts.has_frame_times;
  HasUtc = facts.has_utc;
  Utc = facts.utc;
  return true;
}

bool plat_script_frame_ms(uint32_t frame, uint32_t* ms) {
  if (frame >= FrameMs.size() || FrameMs[frame] == NoFrameMs) return false;
  *ms = FrameMs[frame];
  return true;
}

bool plat_script_has_frame_times() { return HasFrameTimes; }

bool plat_script_utc(int64_t* utc_ms) {
  if (HasUtc) *utc_ms = Utc;
  return HasUtc;
}

bool plat_script_load_text(const char* text, const char* name, char* error, size_t size) {
  // A null text parses as an empty script, which loads with no events and succeeds.
  return parse_script(text ? text : "", name ? name : "script", error, size);
}

bool plat_script_load(const char* path, char* error, size_t size) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    set_error(error, size, "%s: cannot open (%s)", path ? path : "(none)", strerror(errno));
    return false;
  }
  // A file known to be too large is refused before anything is read; devices
  // and pipes, whose size is unknown, are read up to one byte beyond the limit.
  uint64_t file_size = 0;
  bool too_large = os_open_file_size(f, &file_size) && file_size > MaxScriptBytes;
  std::string text;
  char buffer[65536];
  size_t n;
  while (!too_large && (n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    too_large = text.size() > MaxScriptBytes;
  }
  // A read error is checked only when the size limit was not the reason reading stopped.
  bool read_error = !too_large && ferror(f) != 0;
  fclose(f);
  if (read_error || too_large) {
    set_error(error, size, "%s: %s", path, too_large ? "larger than 64 MiB, not an input script" : "read error");
    return false;
  }
  return parse_script(text, path, error, size);
}

// Returns every setting to its state with no script, so the device list stops offering the
// scripted wheel.
void plat_script_unload() {
  Events.clear();
  Events.shrink_to_fit();
  NextEvent = 0;
  FrameNumber = 0;
  MovesController = false;
  ControllerPlugged = true;
  PressesEscape = false;
  FrameMs.clear();
  FrameMs.shrink_to_fit();
  HasFrameTimes = HasUtc = false;
  Utc = 0;
}

bool script_moves_controller() { return MovesController; }

bool script_controller_plugged() { return ControllerPlugged; }

bool plat_script_presses_escape() { return PressesEscape; }

void script_begin_frame() { FrameNumber++; }

// Elapsed time is taken modulo 2^32. With StartTick 1000 and a tick of 1500, an "ms 400" event is
// due and an "ms 600" event is not.
static bool due(const ScriptEvent& ev) {
  if (ev.when_kind == WHEN_FRAME) return ev.when <= FrameNumber;
  return ev.when <= uint32_t(plat_tick_ms() - StartTick);
}

// Translates one event into funnel calls; the funnel records it and changes the device state.
static void deliver(const ScriptEvent& ev) {
  switch (ev.type) {
    case EV_KEYDOWN: funnel_key(ev.a, true, false); break;
    case EV_KEYUP: funnel_key(ev.a, false, false); break;
    case EV_VKEY: funnel_vkey(ev.a); break;
    case EV_CHAR: funnel_message(PLAT_WM_CHAR, uintptr_t(ev.a), 1); break;
    case EV_AXIS: funnel_axis(ev.a, ev.b); break;
    case EV_MOUSE: funnel_mouse_motion(ev.a, ev.b); break;
    case EV_BUTTON: funnel_mouse_button(ev.a, ev.b != 0); break;
    case EV_CLOSE: funnel_message(PLAT_WM_CLOSE, 0, 0); break;
    // An unplug of an already unplugged controller is ignored, so DeviceChanges counts only real
    // changes; "plug" is guarded the same way.
    case EV_UNPLUG:
      if (!ControllerPlugged) break;
      ControllerPlugged = false;
      funnel_scripted_controller_removed();
      break;
    case EV_PLUG:
      if (ControllerPlugged) break;
      ControllerPlugged = true;
      funnel_device_arrived();
      break;
  }
}

// Stops at the first event not yet due, so a later line whose time has already come still waits
// behind it; a "frame 5" line holds back an "ms 0" line after it until frame 5.
void script_deliver_due() {
  while (NextEvent < Events.size() && due(Events[NextEvent])) deliver(Events[NextEvent++]);
}
