// Drive settings from the working directory: Config.ini, Strecken.ini and the
// lead car's speed and lane profiles. Distances are world units (decimetres),
// speeds m/s; the files give metres and km/h.
#pragma once

// Config.ini values, set to their defaults until read.
extern bool LeadCarOn;           // a lead car drives ahead of the driver (FuehrAuto)
extern float AutoDist;           // dm: extra start gap and the follow mode's desired gap
extern float MaxSpeed;           // m/s: driver's speed limit, follow-mode ceiling; 0 = none
extern float SteerRatio;         // steering shaping of the driver controls
extern float SteerProgression;
extern float WarnDistance;       // dm: lateral offset above which the warning sound plays
extern float WarnVolume;         // volume of the warning sound voice
extern float SignViewDist;       // dm: signs within this distance are drawn
extern bool AutoFollow;          // driver's car keeps its gap to the lead car by itself
extern bool ShowSpeedometer;     // HUD rev counter and overlays (toggled at run time)
extern int CameraMode;           // initial camera mode 0 ... 2
// Pixels by which the far ground's coarser levels may move it (Display
// GroundDetailPixels, 1.0 by default); 0 draws the ground in full detail.
extern float GroundDetailPixels;

// dm along the track: start of sections 1 ... 10 (index 0 is 0 and unused).
extern float SectionStart[11];

// One profile entry: position along the track (dm) and its value (speed in
// m/s, or lateral offset in dm along the track's lateral axis).
struct ProfileEntry {
  float position;
  float value;
};
struct Profile {
  ProfileEntry* entries;  // count entries, null when empty
  int count;
  int cursor;  // index of the entry in force, 0 after reading
};
extern Profile SpeedProfile;
extern Profile LaneProfile;

// The lead car's (slot 1) targets at run start: 60 km/h and the centre line,
// replaced by the first entry of each profile that has one. The car set-up
// copies them into the lead car's profile targets; MaxSpeed becomes the
// driver's car speed limit.
extern float LeadTargetSpeed;    // m/s
extern float LeadTargetLateral;  // dm

// The scenario a drive loads unless Config.ini or the command line names another.
extern const char* const DefaultScenarioName;  // "Vexar"
// Longest scenario name: the folder and file base name under Scenarios.
const int MaxScenarioName = 63;
// True for a name that can only stand as one folder and file name: 1 ...
// MaxScenarioName letters, digits, '_' and '-' (no separator, no "..", no
// drive letter).
bool valid_scenario_name(const char* name);
// Config.ini [Scenario] Name into out (size > MaxScenarioName); the default
// when the key is missing, and with a line when it is no valid name.
void read_scenario_setting(char* out, int size);

// FuehrAuto and AutoDist, read while the session loads.
void read_session_settings();
// The other Config.ini keys (except Resolution and Logging), the section
// starts of Strecken.ini and both profile files. Negative profile positions
// count back from the end of the track: road_length in dm.
void read_run_settings(float road_length);
// Frees both profile tables (end of the run); the profiles are empty afterwards.
void release_profiles();

// Section number of distance dist (dm): the last of sections 1 ... 10, in
// order, whose start is <= dist, stopping at the first start beyond dist;
// previous when section 1 already starts beyond dist.
int section_number_at(float dist, int previous);

// Back-buffer size (Resolution Xres, Yres; 800 x 600 by default).
void read_resolution_settings(int* xres, int* yres);
// Samples per pixel to ask the graphics device for (Display Multisample, 2 by
// default; 0 or 1 for none).
int read_multisample_setting();

// Drive-log network stream settings (section Logging).
struct LoggingSettings {
  int port;     // TCP port; 0 = no network stream
  char ip[48];  // receiver address, dotted IPv4
  int nagling;  // 0 = Nagle's algorithm off (no-delay on)
};
void read_logging_settings(LoggingSettings* out);
