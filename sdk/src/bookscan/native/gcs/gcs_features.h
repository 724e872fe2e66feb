#pragma once

// Page features the GCS camera surface model is fitted to: page outline and
// sides, text lines and blocks, and straight edge pieces, all in pixels of a
// fixed working scale.

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace native_gcs {

struct FeatureLine {
  std::vector<cv::Point_<double>> points;
  std::vector<cv::Rect_<double>> boxes;
  int block = 0;
  bool high_confidence = false;
};

struct Features {
  cv::Mat image;
  cv::Mat gray;
  cv::Mat pageMask;
  cv::Mat ink;
  cv::Mat pictureMask;
  double ratio = 1.0;
  double em = 20.0;
  int blocks = 0;
  bool confidence_filter = false;
  std::vector<FeatureLine> lines;
  std::vector<cv::Vec<double, 4>> segments;
  std::array<std::vector<cv::Point_<double>>, 4> boundary;
  std::vector<cv::Point_<double>> contour;
};

// Throws cv::Exception (-215) for anything but a BGR image of at least 2x2,
// std::invalid_argument "Invalid GCS picture mask" for a mask of another
// size or type.
Features extractFeatures(const cv::Mat& image, const cv::Mat& pictureMask);

// Serialises the record (no images, no boxes) into the open mapping.
void writeFeatures(const Features& features, cv::FileStorage& storage);

// Text lines, blocks, em and the confidence filter from the record's grey
// image and masks.
void textFeatures(Features& features);

// One side of the page outline resampled to 50 points from 3 % to 97 % of
// its length; empty for a degenerate polyline.
std::vector<cv::Point_<double>> sampleArc(const std::vector<cv::Point_<double>>& polyline);

// Pieces a detected segment of length `length` is cut into.
int segmentPieces(double length, double em);

}  // namespace native_gcs
