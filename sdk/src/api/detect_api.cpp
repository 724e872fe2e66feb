#include "common/boundary.h"
#include "common/image.h"
#include "folica/folica_detect.h"
#include "imaging/image_processor.h"

extern "C" {

FOLICA_API folica_detection_result* folica_detect_rects(folica_image* image, const folica_rect_detect_config* config) {
  return folica::guarded("folica_detect_rects", "DocAligner", static_cast<folica_detection_result*>(nullptr), [&] {
    if (!config) return static_cast<folica_detection_result*>(nullptr);
    folica_image borrowed;
    if (!folica::borrowImage(image, borrowed)) return static_cast<folica_detection_result*>(nullptr);
    return folica::ImageProcessor::detectRects(&borrowed, config);
  });
}

}  // extern "C"
