#pragma once

// A text stage's vertical mesh (source positions in -1..1 of the page, at
// the mesh's own resolution) applied to the page it was drawn for, as the
// dewarper's composition would lay it, for tests that read the page after.

#include <opencv2/imgproc.hpp>

namespace support {

inline cv::Mat throughMesh(const cv::Mat& page, const cv::Mat& mesh) {
  cv::Mat dense;
  cv::resize(mesh, dense, page.size(), 0, 0, cv::INTER_LINEAR);
  cv::Mat maps[2];
  cv::split(dense, maps);
  maps[0] = (maps[0] + 1.0) * 0.5 * (page.cols - 1);
  maps[1] = (maps[1] + 1.0) * 0.5 * (page.rows - 1);
  cv::Mat out;
  cv::remap(page, out, maps[0], maps[1], cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace support
