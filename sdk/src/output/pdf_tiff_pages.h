#pragma once

// Turns any library image into tightly packed top-down rows in the channel
// order PDF and TIFF expect, so that every pixel format reaches the file with
// its colours unchanged.

#include <cstdint>
#include <vector>

#include "common/image.h"

namespace folica::output {

// The image test both page writers apply to every input before writing:
// pixels, a known layout with the matching channel count, and a stride and
// data size that cover every row.
bool pageImageValid(const folica_image* image);

// 0, -1 (invalid image), -400 (1-bit buffer) or -212 (other buffer).
// Without keepAlpha a BGRA image is composited over white into RGB.
int packImage(const folica_image* image, bool keepAlpha, std::vector<uint8_t>& out, int& channels);

}  // namespace folica::output

namespace folica::output {

// One baseline JPEG of a colour or grey page at the given quality (1..100),
// alpha composited over white as packImage does. 0, -1 or the packing code.
int encodePageJpeg(const folica_image* image, int quality, std::vector<uint8_t>& out);

}  // namespace folica::output
