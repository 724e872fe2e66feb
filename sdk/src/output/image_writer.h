#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/image.h"
#include "folica/folica_save.h"

namespace folica::output {

class ImageWriter {
 public:
  // Colour and grey images through the image codecs, where the path's
  // extension picks the file type; 1-bit images through saveMonoImage.
  static int save(const folica_image* image, const char* path, folica_image_format format, int quality);
  static std::string getExtension(folica_image_format format);
};

// Every file the library writes states this resolution, the one image-sized
// PDF pages are laid out at, so a page keeps its size from one format to the next.
constexpr int kFileDpi = 300;
constexpr uint32_t dotsPerMetre(int dpi) { return static_cast<uint32_t>(dpi / 0.0254 + 0.5); }

// Writes the resolution into an encoded JPEG (JFIF header), PNG (a pHYs
// chunk after the header) or BMP; false when the bytes are not laid out as
// the image codecs write them, which leaves them untouched.
bool stampResolution(std::vector<uint8_t>& bytes, folica_image_format format, int dpi);

// 1-bit images as 1-bit BMP, 1-bit grey PNG or a one-page LZW TIFF.
int saveMonoImage(const folica_image* image, const char* path, folica_image_format format);

}  // namespace folica::output

namespace folica::common {

// Writes all bytes to a UTF-8 path; false when the file cannot be opened,
// not every byte was written or closing it failed.
bool writeBinaryFileUtf8(const char* path, const void* data, size_t length);

}  // namespace folica::common
