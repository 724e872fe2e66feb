#pragma once

// The black bars a frame may carry around its picture: a camera asked for a
// frame of another shape than its sensor's, or a picture shown at another
// size, fills the rest with black. No page lies there, and a bar's straight
// inner edge looks to the page search like a page's side in the middle of
// the photo, so the pipeline searches the picture within them and hands its
// coordinates back in the whole frame's. Internal to the library.

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// The part of an 8-bit BGR frame within the black bars along its sides; the
// whole frame where it has none, or where what lies within them is too small
// to be a picture.
cv::Rect pictureWithinBars(const cv::Mat& bgr);

// Moves a detection made on the picture at `inner` into the coordinates of
// the whole frame of `frame` size.
void detectionInFrame(DetectionResult& detection, const cv::Rect& inner, cv::Size frame);

// The same for a processed capture: its detection, and every page grid that
// is held in the source photo's coordinates.
void processedInFrame(ProcessResult& result, const cv::Rect& inner, cv::Size frame);

}  // namespace varnel::bookscan
