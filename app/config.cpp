// Reads Config.ini and Strecken.ini (private-profile keys, each with a default)
// into the drive settings, and the two lead-car profile files into their tables.
#include "app/config.h"
#include "app/force_feedback.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/checked_settings.h"
#include "common/services.h"
#include "common/vecmath.h"
#include "platform/plat_files.h"
#include "platform/plat_ini.h"
#include "platform/plat_os.h"

bool LeadCarOn = false;
float AutoDist = 0.0f;
float MaxSpeed = 0.0f;
float SteerRatio = 1.0f;
float SteerProgression = 1.0f;
float WarnDistance = 10.0f;
float WarnVolume = 1.0f;
float SignViewDist = 1000.0f;
bool AutoFollow = false;
bool ShowSpeedometer = false;
int CameraMode = 0;
float GroundDetailPixels = 1.0f;
float SectionStart[11] = {};
Profile SpeedProfile = {nullptr, 0, 0};
Profile LaneProfile = {nullptr, 0, 0};
float LeadTargetSpeed = 16.666667f;
float LeadTargetLateral = 0.0f;

static const float KmhToMs = 0.2777778f;
// A profile longer than this is not a profile of a track (one entry per metre of
// a 1000 km road); it is treated like a failed allocation: the profile stays empty.
static const long MaxProfileEntries = 1L << 20;

// A settings file in the working directory. The file is opened by its name
// relative to the working directory, never by the directory's absolute name:
// data paths have their backslashes turned into separators, and a directory
// whose own name holds a backslash (legal here) would then name another folder.
static void settings_path(const char* name, char* out, size_t size) { snprintf(out, size, "%s", name); }

// atoi: blanks, sign, decimal digits; values beyond the int range are cut to it.
static int integer_value(const char* text) {
  long v = strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}

// A decimal key within lo ... hi in the file's units, times scale.
static float ini_checked_number(const char* section, const char* key, const char* def, float scale, double lo,
                                double hi, const char* unit, const char* file) {
  return float(read_decimal_setting({file, section, key}, def, lo, hi, unit) * scale);
}

static float ini_number(const char* section, const char* key, const char* def, double lo, double hi,
                        const char* file) {
  return ini_checked_number(section, key, def, 1.0f, lo, hi, "", file);
}

static float ini_metres(const char* section, const char* key, const char* def, double lo, double hi,
                        const char* file) {
  return ini_checked_number(section, key, def, UnitsPerMetre, lo, hi, " m", file);
}

// A whole-number key within lo ... hi; beyond it the nearest end.
static int ini_checked_int(const char* section, const char* key, int def, int lo, int hi, const char* file) {
  return read_whole_number_setting({file, section, key}, {def, lo, hi, false, nullptr});
}

static bool ini_switch(const char* section, const char* key, const char* file) {
  return read_switch_setting({file, section, key});
}

// The ranges of the number keys, in the file's units (m, km/h): wide enough
// for any study, narrow enough that no value turns a position, speed or gap
// of the drive into an infinity or NaN.
static const double MaxGapMetres = 1000.0;
static const double MaxDistanceMetres = 100000.0;
static const double MaxSteerShaping = 10.0;
static const double MaxVolume = 10.0;
static const double MinSteerProgression = 0.1;
static const int MaxSpeedKmh = 1000;
// Beyond a few pixels the far ground's coarser levels show.
static const double MaxGroundDetailPixels = 8.0;

const char* const DefaultScenarioName = "Vexar";

bool valid_scenario_name(const char* name) {
  if (!name) return false;
  int n = 0;
  for (const char* p = name; *p; p++, n++) {
    const char c = *p;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok || n >= MaxScenarioName) return false;
  }
  return n > 0;
}

void read_scenario_setting(char* out, int size) {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  char text[80];
  plat_ini_get_string("Scenario", "Name", DefaultScenarioName, text, sizeof text, config);
  if (!valid_scenario_name(text)) {
    char problem[96];
    snprintf(problem, sizeof problem, "is out of range (1 ... %i letters, digits, '_' and '-')", MaxScenarioName);
    report_setting({config, "Scenario", "Name"}, text, problem, DefaultScenarioName);
    snprintf(out, size_t(size), "%s", DefaultScenarioName);
    return;
  }
  snprintf(out, size_t(size), "%s", text);
}

void read_session_settings() {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  LeadCarOn = ini_switch("Signs", "FuehrAuto", config);
  AutoDist = ini_metres("Signs", "AutoDist", "0.0", 0.0, MaxGapMetres, config);
}

// [ForceFeedback]: shares in %, up to three times the built-in strengths.
static const double MaxForceShare = 300.0;
static const double MaxMinForce = 50.0;

static void read_force_feedback_settings(const char* config) {
  const char* s = "ForceFeedback";
  ForceFeedbackSettings f = default_force_feedback_settings();
  f.enable = ini_checked_int(s, "Enable", 1, 0, 1, config) != 0;
  f.strength = ini_number(s, "Strength", "50", 0.0, MaxForceShare, config);
  f.invert = ini_checked_int(s, "Invert", 0, 0, 1, config) != 0;
  f.min_force = ini_number(s, "MinForce", "0", 0.0, MaxMinForce, config);
  f.damper = ini_number(s, "Damper", "100", 0.0, MaxForceShare, config);
  f.centring = ini_number(s, "CentringAtRest", "100", 0.0, MaxForceShare, config);
  f.soft_lock = ini_number(s, "SoftLock", "100", 0.0, MaxForceShare, config);
  ForceFeedback = f;
}

static void read_config_keys() {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  MaxSpeed = float(ini_checked_int("MaxSpeed", "Value", 0, 0, MaxSpeedKmh, config)) * KmhToMs;
  LeadTargetSpeed = 16.666667f;  // 60 km/h until the speed profile says otherwise
  LeadTargetLateral = 0.0f;      // centre line until the lane profile says otherwise
  SteerRatio = ini_number("Lenkung", "Ratio", "1.0", 0.0, MaxSteerShaping, config);
  SteerProgression = ini_number("Lenkung", "Progr", "1.0", MinSteerProgression, MaxSteerShaping, config);
  // A negative distance keeps the warning on everywhere.
  WarnDistance = ini_metres("WarnSound", "MaxValueX", "1.0", -MaxDistanceMetres, MaxDistanceMetres, config);
  WarnVolume = ini_number("WarnSound", "Volume", "1.0", 0.0, MaxVolume, config);
  SignViewDist = ini_metres("Signs", "ViewDist", "100.0", 0.0, MaxDistanceMetres, config);
  AutoFollow = ini_switch("Signs", "AutoFuehr", config);
  ShowSpeedometer = ini_switch("Display", "Tacho", config);
  CameraMode = ini_checked_int("Display", "Camera", 0, 0, 2, config);
  read_force_feedback_settings(config);
  GroundDetailPixels = ini_number("Display", "GroundDetailPixels", "1.0", 0.0, MaxGroundDetailPixels, config);
}

static void read_section_starts() {
  char path[4200];
  settings_path("Strecken.ini", path, sizeof path);
  SectionStart[0] = 0.0f;
  for (int i = 1; i <= 10; i++) {
    char key[24];
    snprintf(key, sizeof key, "Strecke%i", i);
    SectionStart[i] = float(plat_ini_get_int("Abschnitte", key, 0, path)) * UnitsPerMetre;
  }
}

int section_number_at(float dist, int previous) {
  int section = previous;
  for (int l = 1; l <= 10; l++) {
    if (SectionStart[l] > dist) break;
    section = l;
  }
  return section;
}

// One read of at most size - 1 characters, ending after a line feed, as from a
// file opened in text mode on the platform the files come from: CR LF reads as
// LF and a Ctrl-Z ends the file. False at the end of the file.
static bool read_text_line(FILE* f, char* buf, int size) {
  int n = 0;
  while (n < size - 1) {
    int c = getc(f);
    if (c == EOF || c == 0x1A) {
      if (c == 0x1A) ungetc(c, f);
      break;
    }
    if (c == '\r') {
      int next = getc(f);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        ungetc(next, f);
    }
    buf[n++] = char(c);
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return n > 0;
}

enum class ProfileKind { Speed, Lane };

static void free_profile(Profile* p) {
  delete[] p->entries;
  p->entries = nullptr;
  p->count = 0;
  p->cursor = 0;
}

// Each read of up to 254 characters is one entry "position,value" (metres,
// km/h or lane 1 ... 5); a read without a comma keeps the preset entry.
static void read_profile(const char* name, ProfileKind kind, float road_length, Profile* p) {
  free_profile(p);
  FILE* f = plat_fopen(name, "rt");
  if (!f) return;
  char line[255];
  long count = 0;
  while (count <= MaxProfileEntries && read_text_line(f, line, sizeof line)) count++;
  if (count == 0 || count > MaxProfileEntries) {
    if (count > MaxProfileEntries)
      debug_printf("%s: more than %ld lines, profile left empty\n", name, MaxProfileEntries);
    fclose(f);
    return;
  }
  ProfileEntry* entries = new (std::nothrow) ProfileEntry[count];
  if (!entries) {
    fclose(f);
    return;
  }
  rewind(f);
  for (long i = 0; i < count; i++) {
    int position = 0;
    int value = kind == ProfileKind::Speed ? 60 : 0;  // 60 km/h; lane preset is the centre line
    bool lane_given = false;
    if (read_text_line(f, line, sizeof line)) {
      char* comma = strchr(line, ',');
      if (comma) {
        *comma = '\0';
        position = integer_value(line);
        value = integer_value(comma + 1);
        lane_given = true;
      }
    }
    ProfileEntry& e = entries[i];
    e.position = float(position) * UnitsPerMetre;
    if (e.position < 0.0f) e.position += road_length;
    if (kind == ProfileKind::Speed) {
      e.value = float(value) * KmhToMs;
    } else {
      // Lanes 1 ... 5 lie 2.4 m apart with lane 3 on the centre line.
      int lane = lane_given ? (value < 1 ? -2 : value > 5 ? 2 : value - 3) : 0;
      e.value = float(lane * 24);
    }
  }
  fclose(f);
  p->entries = entries;
  p->count = int(count);
  p->cursor = 0;
}

void read_run_settings(float road_length) {
  read_config_keys();
  read_section_starts();
  read_profile("SpeedProfile.txt", ProfileKind::Speed, road_length, &SpeedProfile);
  if (SpeedProfile.count > 0) LeadTargetSpeed = SpeedProfile.entries[0].value;
  read_profile("SpurProfile.txt", ProfileKind::Lane, road_length, &LaneProfile);
  if (LaneProfile.count > 0) LeadTargetLateral = LaneProfile.entries[0].value;
}

void release_profiles() {
  free_profile(&SpeedProfile);
  free_profile(&LaneProfile);
}

void read_resolution_settings(int* xres, int* yres) {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  *xres = plat_ini_get_int("Resolution", "Xres", 800, config);
  *yres = plat_ini_get_int("Resolution", "Yres", 600, config);
}

int read_multisample_setting() {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  return plat_ini_get_int("Display", "Multisample", 2, config);
}

void read_logging_settings(LoggingSettings* out) {
  char config[4200];
  settings_path("Config.ini", config, sizeof config);
  // A port outside 0 ... 65535 is no port to stream to: no stream rather than one
  // to a port nobody wrote.
  out->port = read_whole_number_setting({config, "Logging", "Port"}, {0, 0, 65535, true, "0 (no network stream)"});
  // An IP that is no address is said by the stream when it connects: the drive
  // then goes without the stream rather than sending it to an address that
  // nobody wrote.
  plat_ini_get_string("Logging", "IP", "127.0.0.1", out->ip, sizeof out->ip, config);
  out->nagling = ini_switch("Logging", "Nagling", config) ? 1 : 0;
}
