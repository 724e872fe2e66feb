#include "common/onnx_session.h"

#include <fstream>
#include <set>
#include <sstream>

#include <onnx/onnx_pb.h>
#include <opencv2/dnn.hpp>

namespace folica {

struct OnnxSession::Impl {
  cv::dnn::Net net;
};

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(what + ": " + path);
}

OnnxTensorInfo tensorInfo(const onnx::ValueInfoProto& value) {
  OnnxTensorInfo info;
  info.name = value.name();
  if (value.type().has_tensor_type()) {
    const auto& tensor = value.type().tensor_type();
    info.elementType = tensor.elem_type();
    if (tensor.has_shape()) {
      for (const auto& dim : tensor.shape().dim())
        info.dims.push_back(dim.has_dim_value() ? static_cast<int64_t>(dim.dim_value()) : -1);
    }
  }
  return info;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "cannot open model file");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) fail(path, "cannot read model file");
  return bytes.str();
}

}  // namespace

OnnxSession::OnnxSession(const std::string& path) : path_(path), impl_(std::make_unique<Impl>()) {
  if (path.empty()) throw std::runtime_error("cannot open model file: empty path");
  const std::string bytes = readWholeFile(path);
  if (bytes.empty()) fail(path, "empty model file");

  onnx::ModelProto model;
  if (!model.ParseFromString(bytes) || !model.has_graph()) fail(path, "not an ONNX model");
  const auto& graph = model.graph();

  // Older exporters list weights among the graph inputs too; those are not
  // inputs a caller can feed.
  std::set<std::string> weights;
  for (const auto& init : graph.initializer()) weights.insert(init.name());
  for (const auto& input : graph.input())
    if (!weights.count(input.name())) inputs_.push_back(tensorInfo(input));
  for (const auto& output : graph.output()) outputs_.push_back(tensorInfo(output));
  for (const auto& prop : model.metadata_props()) metadata_[prop.key()] = prop.value();

  try {
    impl_->net = cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
  } catch (const cv::Exception& e) {
    fail(path, std::string("model rejected by the inference backend (") + e.what() + ")");
  }
  if (impl_->net.empty()) fail(path, "model rejected by the inference backend");
  impl_->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  impl_->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
}

OnnxSession::~OnnxSession() = default;

std::vector<cv::Mat> OnnxSession::run(const std::vector<std::pair<std::string, cv::Mat>>& inputs,
                                      const std::vector<std::string>& outputNames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!impl_) throw std::runtime_error("model session released: " + path_);
  if (outputNames.empty()) throw std::runtime_error("no output requested: " + path_);
  for (const auto& [name, blob] : inputs) {
    bool known = false;
    for (const auto& declared : inputs_) known = known || declared.name == name;
    if (!known) throw std::runtime_error("model has no input named " + name + ": " + path_);
    if (blob.empty() || blob.depth() != CV_32F)
      throw std::runtime_error("input " + name + " must be a non-empty float blob: " + path_);
  }
  for (const auto& name : outputNames) {
    bool known = false;
    for (const auto& declared : outputs_) known = known || declared.name == name;
    if (!known) throw std::runtime_error("model has no output named " + name + ": " + path_);
  }
  std::vector<cv::Mat> results;
  try {
    for (const auto& [name, blob] : inputs) impl_->net.setInput(blob, name);
    std::vector<cv::String> names(outputNames.begin(), outputNames.end());
    impl_->net.forward(results, names);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(std::string("inference failed: ") + e.what());
  }
  if (results.size() != outputNames.size())
    throw std::runtime_error("inference returned " + std::to_string(results.size()) + " outputs for " +
                             std::to_string(outputNames.size()) + " requested: " + path_);
  // The network reuses its output buffers on the next run, which another
  // thread may start as soon as the lock is dropped.
  for (auto& m : results) m = m.clone();
  return results;
}

void OnnxSession::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_.reset();
}

bool OnnxSession::released() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !impl_;
}

}  // namespace folica
