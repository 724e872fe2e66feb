#pragma once

// Experimental partition of the model's paper into two pages along the traced
// spine, returned only as a review candidate. Internal to the library.

#include <opencv2/core.hpp>

#include "bookscan/detection/spine_partition.h"
#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// pageProbabilities: CV_32FC3 class probabilities of the model plane;
// spineProbability: CV_32F; canvas: the letterboxed RGB model input;
// source: the BGR photograph. Pages and spine come back in analysis pixels.
DetectionResult experimentalPartitionDetection(const cv::Mat& pageProbabilities, const cv::Mat& spineProbability,
                                               const cv::Rect& letterbox, cv::Size analysisSize, Layout layout,
                                               const cv::Mat& canvas, const cv::Mat& source);

// Fills notches of the recovered paper from one closely agreeing classical
// contour (skipped after the source-paper envelope retry), then trims narrow
// spikes unless the trim would remove too much paper or cut dark print.
// False when no contour agreed and nothing changed.
bool completeExperimentalOutline(SpinePartitionResult& partition, const cv::Mat& canvas, const cv::Mat& gray,
                                 const cv::Rect& letterbox);

}  // namespace varnel::bookscan
