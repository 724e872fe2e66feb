#include "barcode/image_variants.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace folica::barcode {

cv::Mat toGrayscale(const folica_image* image) {
  if (!image || !image->data || image->width < 1 || image->height < 1) return {};
  const int channels = image->channels;
  int code = -1;
  int srcChannels = 0;
  switch (image->format) {
    case FOLICA_PIXEL_BGRA: code = cv::COLOR_BGRA2GRAY; srcChannels = 4; break;
    case FOLICA_PIXEL_BGR: code = cv::COLOR_BGR2GRAY; srcChannels = 3; break;
    case FOLICA_PIXEL_RGB: code = cv::COLOR_RGB2GRAY; srcChannels = 3; break;
    case FOLICA_PIXEL_GRAY8: srcChannels = 1; break;
    default:
      if (channels == 4) { code = cv::COLOR_RGBA2GRAY; srcChannels = 4; }
      else if (channels == 3) { code = cv::COLOR_RGB2GRAY; srcChannels = 3; }
      else if (channels == 1) { srcChannels = 1; }
      else return {};
  }
  const size_t stride = image->stride > 0 ? static_cast<size_t>(image->stride)
                                          : static_cast<size_t>(image->width) * srcChannels;
  cv::Mat src(image->height, image->width, CV_8UC(srcChannels), image->data, stride);
  cv::Mat grey;
  if (code < 0) src.copyTo(grey);
  else cv::cvtColor(src, grey, code);
  return grey;
}

cv::Mat addQuietZone(const cv::Mat& grey) {
  if (grey.empty()) return {};
  const int side = std::max(16, static_cast<int>(std::lround(0.1 * grey.cols)));
  const int band = std::max(8, static_cast<int>(std::lround(0.1 * grey.rows)));
  cv::Mat out;
  cv::copyMakeBorder(grey, out, band, band, side, side, cv::BORDER_CONSTANT, cv::Scalar(255));
  return out;
}

void trimmedRange(const cv::Mat& grey, int& low, int& high) {
  int hist[256] = {0};
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* row = grey.ptr<uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) ++hist[row[x]];
  }
  const long long cut = std::max<long long>(1, static_cast<long long>(grey.rows) * grey.cols / 100);
  low = 255;
  long long sum = 0;
  for (int v = 0; v < 256; ++v) {
    sum += hist[v];
    if (sum > cut) { low = v; break; }
  }
  high = 0;
  sum = 0;
  for (int v = 255; v >= 0; --v) {
    sum += hist[v];
    if (sum > cut) { high = v; break; }
  }
}

cv::Mat autoContrast(const cv::Mat& grey) {
  if (grey.empty()) return {};
  int low = 255, high = 0;
  trimmedRange(grey, low, high);
  if (high - low <= 15) return grey.clone();
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) {
    const int mapped = (v - low) * 255 / (high - low);  // truncates toward zero
    lut[v] = static_cast<uint8_t>(std::clamp(mapped, 0, 255));
  }
  cv::Mat out(grey.size(), CV_8UC1);
  for (int y = 0; y < grey.rows; ++y) {
    const uint8_t* in = grey.ptr<uint8_t>(y);
    uint8_t* o = out.ptr<uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) o[x] = lut[in[x]];
  }
  return out;
}

cv::Mat scaleNearest(const cv::Mat& grey, double factor, int maxSide) {
  if (grey.empty() || !(factor > 0)) return {};
  const double s = std::min(factor, static_cast<double>(maxSide) / std::max(grey.rows, grey.cols));
  if (s <= 1.0) return grey.clone();
  cv::Mat out;
  cv::resize(grey, out, cv::Size(), s, s, cv::INTER_NEAREST);
  return out;
}

cv::Mat rotateNearest(const cv::Mat& grey, double degrees, int maxSide) {
  if (grey.empty()) return {};
  if (std::abs(degrees) < 0.001) return grey.clone();
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(grey.cols / 2.0f, grey.rows / 2.0f), degrees, 1.0);
  const double corners[4][2] = {{0, 0}, {double(grey.cols), 0}, {double(grey.cols), double(grey.rows)},
                                {0, double(grey.rows)}};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const auto& c : corners) {
    const double x = m.at<double>(0, 0) * c[0] + m.at<double>(0, 1) * c[1] + m.at<double>(0, 2);
    const double y = m.at<double>(1, 0) * c[0] + m.at<double>(1, 1) * c[1] + m.at<double>(1, 2);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  m.at<double>(0, 2) -= minX;
  m.at<double>(1, 2) -= minY;
  const cv::Size canvas(static_cast<int>(std::ceil(maxX - minX)), static_cast<int>(std::ceil(maxY - minY)));
  cv::Mat out;
  cv::warpAffine(grey, out, m, canvas, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(255));
  const int longer = std::max(out.rows, out.cols);
  if (maxSide >= 1 && longer > maxSide) {
    const double s = static_cast<double>(maxSide) / longer;
    cv::Mat shrunk;
    cv::resize(out, shrunk, cv::Size(), s, s, cv::INTER_NEAREST);
    return shrunk;
  }
  return out;
}

cv::Mat soften(const cv::Mat& grey) {
  if (grey.empty()) return {};
  cv::Mat out;
  cv::GaussianBlur(grey, out, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace folica::barcode
