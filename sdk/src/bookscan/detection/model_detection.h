#pragma once

// Neural path of the book detector: runs the page-and-spine model and builds
// the pages the layout asks for, in analysis pixels. Internal to the library.

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace folica {
class OnnxSession;
}

namespace varnel::bookscan {

// Model plane and letterbox of an image of `imageSize` inside it.
constexpr int kModelPlane = 384;
cv::Rect modelLetterbox(cv::Size imageSize);

// Throws std::runtime_error with the contract texts when the model's inputs
// or outputs do not fit; other inference errors propagate.
DetectionResult modelDetection(const cv::Mat& image, cv::Size analysisSize, Layout layout,
                               folica::OnnxSession& session, bool experimental);

}  // namespace varnel::bookscan
