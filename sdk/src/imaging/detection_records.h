#pragma once

// Allocation of the detection result handed to the host; the host frees it
// with folica_free_detection_result, so both sides must use these two.

#include <cmath>
#include <vector>

#include "folica/folica_detect.h"

namespace folica {

// The angle of a quad: direction of the edge from corner 0 to corner 3, in
// single precision as the host compares it.
inline float quadAngle(const folica_point2f c[4]) {
  const float kPi = 3.1415927f;
  return std::atan2(c[3].y - c[0].y, c[3].x - c[0].x) * 180.0f / kPi;
}

folica_detection_result* newDetectionResult(const std::vector<folica_detected_rect>& rects);
void freeDetectionResult(folica_detection_result* result);

}  // namespace folica
