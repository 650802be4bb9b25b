// --list-controllers: every input device with its name and axes, then the
// live raw axis values of the device taken as the wheel, so a lab finds its
// wheel's axis numbers for Config.ini's [Controller] section. Devices plugged
// in or unplugged meanwhile show as a new list with the wheel chosen anew.
#pragma once

// Runs until Escape or Ctrl+C (or the end of standard input); returns the
// program's exit status.
int list_controllers();
