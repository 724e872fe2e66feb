#pragma once

// Static image operations of the library. Each reads its input unchanged and
// returns a new result owned by the caller, or NULL.

#include "common/image.h"
#include "folica/folica_detect.h"

namespace folica {

class ImageProcessor {
 public:
  // Document quadrilaterals: the corner model refines the classical
  // detector's candidates, with the classical result as fallback.
  static folica_detection_result* detectRects(folica_image* image, const folica_rect_detect_config* config);
};

}  // namespace folica
