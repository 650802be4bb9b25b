// Targa images in memory as the texture packer uses them: reading the header
// and the rows, the average colour and the 2 x 2 box filter of each mip level.
#pragma once
#include <cstdint>
#include <cstdio>

// An image with its top row first: 16-bit pixels x1r5g5b5 (2 bytes, little-
// endian) or 32-bit pixels blue, green, red, alpha (24-bit images get alpha 0).
struct TargaImage {
  int32_t width, height;
  int32_t bits;    // of the file: 16, 24 or 32
  uint8_t* pixels; // width x height x (2 or 4) bytes
};

// Bytes per pixel in memory: 2 for 16-bit images, else 4.
int32_t targa_pixel_bytes(int32_t bits);

// Reads and checks the 18-byte header: identification length 0, no colour map,
// type 2 (uncompressed true colour), 16, 24 or 32 bits, both sides powers of
// two. False on a short read or a refused header.
bool read_targa_header(FILE* f, int32_t* width, int32_t* height, int32_t* bits);

// Reads the rows that follow the header (the file stores the bottom row first)
// into image->pixels, which the caller allocated. False on a short read.
bool read_targa_rows(FILE* f, TargaImage* image);

// 0x00RRGGBB, each channel the integer mean over all pixels (16-bit channels
// count 8 per step of 5 bits).
uint32_t targa_average_colour(const TargaImage& image);

// Halves the image in place by 2 x 2 box filtering. 16-bit: per 5-bit channel,
// red and green (sum + 2) / 4, blue sum / 4. 32-bit: blue sum / 4, green, red
// and alpha (sum + 2) / 4.
void targa_shrink(TargaImage* image);
