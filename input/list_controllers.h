// --list-controllers: every input device with its name and axes, then the
// live raw axis values of the device taken as the wheel, so a lab finds its
// wheel's axis numbers for Config.ini's [Controller] section.
#pragma once

// Runs until Escape or Ctrl+C (or the end of standard input); returns the
// program's exit status. pedal_on_slider as for read_wheel_settings.
int list_controllers(bool pedal_on_slider);
