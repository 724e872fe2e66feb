#pragma once

#include "common/image.h"
#include "folica/folica_save.h"

namespace folica::output {

class TiffWriter {
 public:
  static int exportMultipage(const folica_image** images, int count, const char* path,
                             folica_tiff_compression compression);
  // Pages as pixels or JPEG bytes (see folica_export_tiff_pages).
  static int exportPages(const folica_page* pages, int count, const char* path, folica_tiff_compression compression);
};

}  // namespace folica::output
