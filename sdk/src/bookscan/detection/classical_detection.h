#pragma once

// Page and spine detection without any model: sheet candidates from several
// binarisations, a spine traced through the rectified region, and the split
// of the region into two pages. Its stages are in classical/ (stages.h names
// them). Internal to the library.

#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/detection/page_quads.h"
#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

struct Candidate {
  std::vector<cv::Point> contour;
  Quad quad;
  double score = 0.0;
  double area = 0.0;
  cv::Rect bounds;
};

// Intersection over union of two rectangles; an empty one intersects nothing.
double rectIoU(const cv::Rect& a, const cv::Rect& b);

// Method of a page taken from the paper area of the photo (later suffixes
// follow it): held by its corners alone, for review.
inline constexpr const char* kPaperAreaMethod = "classical-opencv-fallback-paper-area";

// `print` is the photograph at full size (empty: `image` itself), where the
// print of a spread is read when no spine shows.
DetectionResult classicalDetection(const cv::Mat& image, Layout layout, const cv::Mat& print = cv::Mat());
// The paper area of the photo as a page for review; not ok when the photo
// shows no print-carrying paper.
DetectionResult paperAreaDetection(const cv::Mat& image, Layout layout, const cv::Mat& print = cv::Mat());
std::vector<Candidate> classicalCandidates(const cv::Mat& image);
// The sheet-like regions of the lighter part of the frame, split from the
// rest by its own level: for a photo where the frame's split parts a dark
// ground from a light desk and the paper on it together.
std::vector<Candidate> candidatesAboveDarkGround(const cv::Mat& image);
// The analysis copy as under white light of the usual strength: a lamp or a
// camera's fixed white balance can tint the whole photo, paper included, and
// a capture can be underexposed. True when `image` was changed.
bool neutraliseLight(cv::Mat& image);
// The outline of a sheet found inside a larger region of the ground it lies
// on, redrawn against that ground's own level near it; false where none
// holds the sheet clear of the frame.
bool sheetAboveItsGround(const cv::Mat& image, Candidate& sheet);
void addCandidates(const cv::Mat& mask, const cv::Mat& grey, const cv::Mat& edges,
                   std::vector<Candidate>& candidates);
float outlineEdgeAt(const cv::Mat& mask, int column, bool fromTop);

}  // namespace varnel::bookscan
