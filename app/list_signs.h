// drivetest --list-signs: the working directory's scenario loaded as a drive
// loads it, and what an analysis of its drive logs needs to know about it
// (the signs where they stand on the track, the track, the drive settings)
// printed as CSV on standard output.
#pragma once
#include <cstdio>

// Loads the scenario of the start-up request on the memory device (no window,
// no GPU), reads the run settings, writes the listing to out and releases
// everything. Returns the exit status: 0, or 1 when the scenario or the
// device cannot be loaded (the reason is in the debug output).
int list_signs(FILE* out);
