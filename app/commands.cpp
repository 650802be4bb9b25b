// The experimenter's switches and measurements (see commands.h).
#include "app/commands.h"

float MarkerShowTime = 0.0f;
bool DebugTextOn = false;

bool AccelTestOn = false;
float AccelClock = 0.0f;
float Time100 = 0.0f;
float Time200 = 0.0f;
float Time300 = 0.0f;
float Speed40 = 0.0f;

bool EditorOn = false;
int32_t EditIndex = 0;

void clear_accel_measurement() {
  AccelClock = 0.0f;
  Time100 = 0.0f;
  Time200 = 0.0f;
  Time300 = 0.0f;
  Speed40 = 0.0f;
}
