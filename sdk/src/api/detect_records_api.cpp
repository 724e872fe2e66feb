#include "folica/folica_detect.h"
#include "imaging/detection_records.h"

namespace folica {

folica_detection_result* newDetectionResult(const std::vector<folica_detected_rect>& rects) {
  auto* result = new folica_detection_result{nullptr, 0};
  if (!rects.empty()) {
    result->rects = new folica_detected_rect[rects.size()];
    std::copy(rects.begin(), rects.end(), result->rects);
    result->count = static_cast<int32_t>(rects.size());
  }
  return result;
}

void freeDetectionResult(folica_detection_result* result) {
  if (!result) return;
  delete[] result->rects;
  delete result;
}

}  // namespace folica

extern "C" {

FOLICA_API folica_rect_detect_config folica_create_default_rect_detect_config(void) {
  folica_rect_detect_config c{};
  c.edge_threshold = 35;
  c.kernel_size = 3;
  c.min_area_ratio = 0.01f;
  c.max_corner_cosine = 0.3f;
  c.max_results = 1;
  c.refine_edges = 0;
  c.color[0] = 0;
  c.color[1] = 255;
  c.color[2] = 0;
  c.line_thickness = 3;
  return c;
}

FOLICA_API void folica_free_detection_result(folica_detection_result* result) {
  folica::freeDetectionResult(result);
}

}  // extern "C"
