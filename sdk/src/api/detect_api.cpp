#include <algorithm>
#include <cstdint>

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
    // The edge threshold caps a Canny threshold that is tripled: beyond a third
    // of the int range the detector would overflow, and no image has edges
    // that strong, so the cap is clamped to where every threshold still fits.
    folica_rect_detect_config bounded = *config;
    constexpr int32_t kEdgeThresholdReach = INT32_MAX / 3;
    bounded.edge_threshold = std::clamp(bounded.edge_threshold, -kEdgeThresholdReach, kEdgeThresholdReach);
    return folica::ImageProcessor::detectRects(&borrowed, &bounded);
  });
}

}  // extern "C"
