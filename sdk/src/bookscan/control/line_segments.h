#pragma once

// Line segments of a grey image, as every text stage reads strokes and rules:
// OpenCV's detector with standard refinement at 0.8 scale.
//
// The detector grows a list of every pixel of the image it reads and keeps
// that list's memory (with its gradient images) until it is destroyed; the
// halves of a 1600 px page, and of the other page of a spread, are read one
// after another, so detectors are kept for the next call instead of growing
// the list from nothing each time (a third of a capture's page faults). What they hold is let go once no page being
// flattened has a reading ahead of it, and at the latest at the end of each
// capture.

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// Segments (x1, y1, x2, y2) of an 8-bit single-channel image.
std::vector<cv::Vec4f> detectLineSegments(const cv::Mat& gray);

// Destroys the detectors kept for reuse; those in use are kept by their
// callers and destroyed when returned.
void releaseLineSegmentDetectors();

// The detectors kept for reuse, not counting those in use.
int keptLineSegmentDetectors();

// Held by a page's flattening while it may still read segments. Two halves of
// a page hold some 100 MB of detectors, and the stages after the last
// reading (the full-size samplings of both pages of a spread, their row
// repairs) reach the capture's peak: the kept detectors are destroyed as
// soon as the last open reading is finished, instead of at the capture's end.
class LineSegmentReadings {
 public:
  LineSegmentReadings();
  ~LineSegmentReadings();
  LineSegmentReadings(const LineSegmentReadings&) = delete;
  LineSegmentReadings& operator=(const LineSegmentReadings&) = delete;
  // No more readings of this holder's; idempotent.
  void finished();

 private:
  bool open_ = true;
};

}  // namespace varnel::bookscan
