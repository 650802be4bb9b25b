// Textures from Targa images through the packed-texture cache: the first load
// of an image converts it into a mip-mapped (optionally block-compressed)
// device texture and writes the levels beside it as a ".ptx" file stamped with
// the image's write time; later loads read that file while the stamp matches.
#pragma once
#include "platform/plat_gfx.h"

#include <cstdint>

// Textures are reference-counted device objects (PlatTexture); every holder
// releases its own reference with release_texture. Null means none.

// Loads "folder\file_name" (or file_name alone when folder is null), packed
// or from the Targa image. compressed: DXT1 for 16- and 24-bit images, DXT5
// for 32-bit ones, else x1r5g5b5 / x8r8g8b8 / a8r8g8b8. The image's average
// colour (0x00RRGGBB) goes to average_colour when it is not null.
PlatTexture* load_texture(const char* file_name, const char* folder, bool compressed, uint32_t* average_colour);
// load_texture; on failure prints " Loading \"<file_name>\" failed !\n".
PlatTexture* load_texture_or_warn(const char* file_name, const char* folder, bool compressed,
                                  uint32_t* average_colour);
// Reads a packed texture file alone.
PlatTexture* load_packed_texture(const char* packed_path, uint32_t* average_colour);

// Releases one reference and clears the holder's pointer; null does nothing.
void release_texture(PlatTexture** texture);
