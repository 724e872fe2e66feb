#pragma once

// Stamp (seal) and picture detection with the one layout detector model.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/stamps.h"

namespace varnel::bookscan::detail {

struct StampContextEvidence {
  cv::Rect2f box;  // working-image pixels
  float score = 0.0f;
  cv::Rect crop;   // the crop window that produced it
};

// Loads and validates the model ahead of the detections (cached).
void prepareBookStampDetector(const std::string& modelPath);
// Drops the cached detector model; the next load starts afresh.
void releaseBookStampModels();

StampDetection detectBookStamps(const cv::Mat& page, const cv::Mat& coverage,
                                const std::string& modelPath);
bool hasNativeStampConsensus(const std::vector<StampContextEvidence>& evidence,
                             const cv::Rect2f& best);
std::vector<std::vector<cv::Point2f>> detectBookPictures(const cv::Mat& page,
                                                         const std::string& modelPath);

// Byte size the detector model file must have; 0 (no size configured at
// build time) accepts any size.
uintmax_t expectedStampModelSize();
void setExpectedStampModelSize(uintmax_t bytes);
// Detector sessions created so far (each cache miss creates one).
uint64_t stampModelSessionsCreated();

}  // namespace varnel::bookscan::detail
