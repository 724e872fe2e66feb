#pragma once

// The one way the library runs an ONNX model: the declared schema and
// metadata come from the model file itself (libonnx), inference runs through
// OpenCV dnn. A cv::dnn::Net must not run on two threads at once, so every
// session serialises its own runs.

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace folica {

struct OnnxTensorInfo {
  std::string name;
  int elementType = 0;          // ONNX TensorProto element type (1 = float)
  std::vector<int64_t> dims;    // -1 for a symbolic or unknown dimension
};

class OnnxSession {
 public:
  // Throws std::runtime_error with a message when the file cannot be read,
  // is not a model, or the dnn backend refuses it.
  explicit OnnxSession(const std::string& path);
  ~OnnxSession();
  OnnxSession(const OnnxSession&) = delete;
  OnnxSession& operator=(const OnnxSession&) = delete;

  const std::string& path() const { return path_; }
  const std::vector<OnnxTensorInfo>& inputs() const { return inputs_; }
  const std::vector<OnnxTensorInfo>& outputs() const { return outputs_; }
  const std::map<std::string, std::string>& metadata() const { return metadata_; }

  // Runs the model with named float blobs (NCHW cv::Mat blobs as made by
  // cv::dnn::blobFromImage) and returns the named outputs in the order asked.
  // Throws std::runtime_error on any backend failure or after release().
  std::vector<cv::Mat> run(const std::vector<std::pair<std::string, cv::Mat>>& inputs,
                           const std::vector<std::string>& outputNames);

  // Drops the network; later run() calls throw.
  void release();
  bool released() const;

 private:
  std::string path_;
  std::vector<OnnxTensorInfo> inputs_;
  std::vector<OnnxTensorInfo> outputs_;
  std::map<std::string, std::string> metadata_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  mutable std::mutex mutex_;
};

}  // namespace folica
