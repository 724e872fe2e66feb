#pragma once

// Small helpers shared by the image-operation tests: images from matrices,
// matrices from results, and ownership of both.

#include <opencv2/core.hpp>

#include "common/image.h"
#include "folica/folica.h"

namespace imaging_test {

using folica::ImagePtr;

// A new library image holding a copy of `m` in the given format.
inline ImagePtr makeImage(const cv::Mat& m, folica_pixel_format format) {
  return ImagePtr(folica::wrapImage(m.clone(), format));
}

// The pixels of a result, copied out (empty for NULL).
inline cv::Mat pixels(const folica_image* image) {
  if (!image) return {};
  return folica::matView(*image).clone();
}

inline cv::Mat swapRB(const cv::Mat& m) {
  cv::Mat out = m.clone();
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.cols; ++x) std::swap(out.ptr<uint8_t>(y)[x * 3], out.ptr<uint8_t>(y)[x * 3 + 2]);
  return out;
}

inline bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A picture whose every pixel differs from its neighbours, so that a wrong
// orientation or offset shows.
inline cv::Mat pattern(int width, int height, int type) {
  cv::Mat m(height, width, type);
  const int cn = m.channels();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < cn; ++c) m.ptr<uint8_t>(y)[x * cn + c] = static_cast<uint8_t>((x * 7 + y * 13 + c * 61) & 0xFF);
  return m;
}

}  // namespace imaging_test
