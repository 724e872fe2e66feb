#pragma once

#include <cstddef>
#include <string>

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

// 1-bit images as 1-bit BMP, 1-bit grey PNG or a one-page LZW TIFF.
int saveMonoImage(const folica_image* image, const char* path, folica_image_format format);

}  // namespace folica::output

namespace folica::common {

// Writes all bytes to a UTF-8 path; false when the file cannot be opened,
// not every byte was written or closing it failed.
bool writeBinaryFileUtf8(const char* path, const void* data, size_t length);

}  // namespace folica::common
