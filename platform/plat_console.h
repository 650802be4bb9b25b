// The terminal of a console mode (--list-controllers): keys read one at a
// time without waiting or echo, Ctrl+C caught as a request to stop, a pause.
#pragma once
#include <cstdint>

// Starts reading keys from standard input unbuffered (when it is a terminal)
// and catches Ctrl+C.
void plat_console_begin();
// The next byte typed, -1 when none is waiting, -2 at the end of the input.
int plat_console_key();
// Ctrl+C was pressed since plat_console_begin.
bool plat_console_interrupted();
// Restores the terminal and the default Ctrl+C handling.
void plat_console_end();
void plat_sleep_ms(uint32_t ms);
