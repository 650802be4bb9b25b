// Texture-size and file-name helpers.
#pragma once
#include <cstddef>

// True for 1, 2, 4, 8, ... and also for 0 and negative values (v < 2).
bool is_power_of_two(int v);
// Mip levels of a w x h texture: 1 + the halvings while w > 4 and h >= 5.
int mip_level_count(int w, int h);
// Replaces the extension of path in place (after the last '.' of the last
// component), or appends '.' and ext when the last component has none. The
// result is cut to size - 1 characters and stays zero-terminated; "" stays "".
void replace_extension(char* path, size_t size, const char* ext);
