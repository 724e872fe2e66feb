#pragma once

// Partition of the detector's paper into two pages along a traced spine,
// with the recovery of a gutter crease from the photograph where the spine
// map saw only part of it. Works on maps of one size (the detector's
// letterboxed grid). Internal to the library.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

struct SpinePartitionResult {
  cv::Mat labels;  // CV_8U: 0 not paper, 1 the page-class-1 half, 2 the other
  cv::Mat paper;   // CV_8U 0/1
  cv::Mat spine;   // CV_8U 0/1, the traced spine 3 px wide
  std::vector<cv::Point2f> spinePath;
  bool success = false;
  bool edgeMissingPossible = false;
  bool shortGapRepair = false;
  bool sourceCreaseRecovered = false;
  double sourceCreaseSupport = 0.0;
  std::string sourceCreaseStatus;
  std::string status;
  double classContrast = 0.0;
  double spineMeanProbability = 0.0;
  double spineSupport = 0.0;
  double paperFraction = 0.0;
  double axisExtent = 0.0;
  double spineCoverage = 0.0;
};

struct SpineAxis {
  double cx = 0.0, cy = 0.0;
  double dx = 0.0, dy = 0.0;
  double extent = 0.0;
  double lowerProjection = 0.0;
  double upperProjection = 0.0;
};

struct TracedSpine {
  std::vector<cv::Point2f> points;
  cv::Mat transform;  // 2 x 3 CV_32F, map to axis frame
  std::vector<double> columns;
};

SpinePartitionResult partitionBookPagesImpl(const cv::Mat& pageProbabilities, const cv::Mat& spineProbability,
                                            const cv::Rect& analysisRect, int closingSize);
SpinePartitionResult partitionBookPages(const cv::Mat& pageProbabilities, const cv::Mat& spineProbability,
                                        const cv::Rect& analysisRect);
SpinePartitionResult partitionBookPagesWithShortGaps(const cv::Mat& pageProbabilities,
                                                     const cv::Mat& spineProbability, const cv::Rect& analysisRect);
SpinePartitionResult partitionBookPagesWithSourceCrease(const cv::Mat& pageProbabilities,
                                                        const cv::Mat& spineProbability, const cv::Rect& analysisRect,
                                                        const cv::Mat& gray, const cv::Mat& color);
SpinePartitionResult recoverSourceCrease(const cv::Mat& pageProbabilities, const cv::Mat& spineProbability,
                                         const cv::Rect& analysisRect, const cv::Mat& gray,
                                         SpinePartitionResult partition);

cv::Mat cleanPaper(const cv::Mat& classMap, const cv::Mat& valid);
bool mainSpineAxis(const cv::Mat& spineProbability, const cv::Mat& paper, SpineAxis& axis, int closingSize);
bool traceSpine(const cv::Mat& spineProbability, const cv::Mat& paper, const SpineAxis& axis, TracedSpine& traced,
                SpinePartitionResult& result);
double interpolate(const std::vector<double>& values, double x);

}  // namespace varnel::bookscan
