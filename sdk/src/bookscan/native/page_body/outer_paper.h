#pragma once

// Outer paper cleanup of a flat page: the book-block layers and thin dark
// edge lines that the rendering keeps beside the leaf along the edge away
// from the gutter are found in a band along that edge and painted as paper.
// Also the picture-tone support: which picture pixels keep their own tones.

#include <opencv2/core.hpp>

#include "bookscan/tone/book_tone_images.h"

namespace varnel::bookscan::native_spread {

struct OuterPaperCleanup {
  cv::Rect band;     // of the output page; x = 0 (left page) or width - band width (right page)
  cv::Mat edgeMask;  // CV_8U of the band's size, 255 = paint as paper; page orientation
  int pixelCount = 0;
};

// The plan for one page: `map` is the final camera map, `coverage` the page
// coverage (output size), picture and stamp masks in photograph
// coordinates (either may be empty). Empty plan below 400 x 500.
OuterPaperCleanup planOuterPaperCleanup(const cv::Mat& image, const cv::Mat& map, const cv::Mat& coverage,
                                        const cv::Mat& pictureMask, const cv::Mat& stampMask, bool rightPage);

// Finders on a band whose outer edge is column 0.
cv::Mat findOuterPaperLayer(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& protect);
cv::Mat findOuterPaperLines(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& protect);

// Paint the plan into the tone (and, for scale > 0, the bilevel) page.
void applyOuterPaperCleanup(const OuterPaperCleanup& plan, bool rightPage, BookToneImages& images, int scale);
// Paint the plan into the BGR8 page with the paper colour just inside it.
void applyOuterPaperColor(const OuterPaperCleanup& plan, bool rightPage, cv::Mat& bgr);

// The selected picture pixels minus blank paper bands at their ends
// (top and bottom; also left and right when the regions were given).
// Inputs of a wrong type or size fail an OpenCV assertion.
cv::Mat pictureToneSupport(const cv::Mat& bgr, const cv::Mat& coverage, const cv::Mat& selected,
                           bool regionsGiven);
// Clears from `out` the blank paper rows at the top and bottom of every
// large component of `selected`.
void trimPicturePaperBands(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& selected, double fraction,
                           int tolerance, cv::Mat& out);

}  // namespace varnel::bookscan::native_spread
