#pragma once

#include "common/image.h"
#include "folica/folica_save.h"

namespace folica::output {

class PdfWriter {
 public:
  static int exportSingle(const folica_image* image, const char* path, const folica_pdf_config* config);
  static int exportMultipage(const folica_image** images, int count, const char* path,
                             const folica_pdf_config* config);
};

}  // namespace folica::output
