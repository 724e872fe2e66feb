#pragma once

#include <opencv2/core.hpp>

namespace folica::document_edges {

// Repaints thin dark strips along the four sides of a cropped page with the
// paper colour measured just inside them. Returns the repaired copy, an
// unchanged copy when nothing needed repair, or an empty matrix when a side
// shows a border too wide to be a crop artefact (the crop must be adjusted).
cv::Mat clean(const cv::Mat& image);

}  // namespace folica::document_edges
