#pragma once

// The three networks of finger removal (the finger detector and the
// MobileSAM encoder and decoder), cached per model folder for the process.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "common/onnx_session.h"

namespace varnel::bookscan::detail {

struct FingerModels {
  std::shared_ptr<folica::OnnxSession> detector;
  std::shared_ptr<folica::OnnxSession> encoder;
  std::shared_ptr<folica::OnnxSession> decoder;
};

// The cached models of `folder`, loaded when the cache holds another folder
// or none. A failed load leaves the cache as it was.
std::shared_ptr<FingerModels> fingerModels(const std::string& folder);

// Runs a model on a thread of its own while the caller keeps checking its
// processing control; every output of the model, in the model's order.
std::vector<cv::Mat> fingerInfer(folica::OnnxSession& session,
                                 const std::vector<std::pair<std::string, cv::Mat>>& inputs);

// Finger probability (CV_32F, 0..1) of every pixel of an RGB8 image.
cv::Mat fingerProbability(FingerModels& models, const cv::Mat& rgb);

// Drops the cached models; the next use loads them again.
void releaseBookFingerModels();

}  // namespace varnel::bookscan::detail
