/*
 * Loads an ONNX file, reads its schema and metadata with protobuf, and runs it through OpenCV dnn.
 * Construction imports one network, either from the file's own bytes or with the first input fixed
 * to the shape given in the metadata. In the second case run() picks or imports a network to match
 * the shape of the blob it is fed. One mutex covers run(), release() and released(), so a network
 * is neither shared by two runs nor dropped in the middle of one.
 */
#include "common/onnx_session.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <onnx/onnx_pb.h>
#include <opencv2/dnn.hpp>

namespace folica {

struct OnnxSession::Impl {
  cv::dnn::Net net;
  // Models converted for this backend import at one concrete input shape
  // (metadata "dnn_import_shape"); their free dimensions are bound again for
  // each other shape a caller feeds, one network per shape.
  onnx::ModelProto model;
  // Position in the graph's own input list, which can differ from the index in inputs_ because
  // weights are left out there. -1 means the file was imported as it stands and run() skips shape
  // binding.
  int boundInput = -1;
  std::vector<int> importShape;
  // Networks for shapes other than importShape, which net itself serves.
  std::map<std::vector<int>, cv::dnn::Net> bound;
};

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(what + ": " + path);
}

// A tensor without shape information ends up with empty dims, the same as a scalar.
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

// "1,3,48,320" gives {1, 3, 48, 320}. An item such as "x", "48x" or "0" empties the whole result,
// which then fails the constructor's length check against an input with declared dimensions.
std::vector<int> parseShape(const std::string& text) {
  std::vector<int> shape;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    std::size_t used = 0;
    int value = 0;
    try {
      value = std::stoi(item, &used);
    } catch (const std::exception&) {
      return {};
    }
    if (used != item.size() || value < 1) return {};
    shape.push_back(value);
  }
  return shape;
}

// Turns both ways an import can fail, an exception or an empty network, into std::runtime_error
// naming the model path.
cv::dnn::Net importNet(const std::string& path, const std::string& bytes) {
  cv::dnn::Net net;
  try {
    net = cv::dnn::readNetFromONNX(bytes.data(), bytes.size());
  } catch (const cv::Exception& e) {
    fail(path, std::string("model rejected by the inference backend (") + e.what() + ")");
  }
  if (net.empty()) fail(path, "model rejected by the inference backend");
  net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
  net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  return net;
}

// The serialized model with one input's free dimensions written as `shape`.
std::string withInputShape(onnx::ModelProto model, int input, const std::vector<int>& shape) {
  auto* dims = model.mutable_graph()->mutable_input(input)->mutable_type()->mutable_tensor_type()->mutable_shape();
  for (int k = 0; k < dims->dim_size(); ++k) dims->mutable_dim(k)->set_dim_value(shape[static_cast<std::size_t>(k)]);
  return model.SerializeAsString();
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
  // An empty file reads as an empty string and gets its own message here, ahead of the parser's.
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

  const auto importShape = metadata_.find("dnn_import_shape");
  if (importShape == metadata_.end() || inputs_.empty()) {
    impl_->net = importNet(path, bytes);
    return;
  }
  const std::vector<int> shape = parseShape(importShape->second);
  int index = -1;
  // The lookup goes by name because inputs_[0] may sit behind weights in the graph's list.
  for (int k = 0; k < graph.input_size(); ++k)
    if (graph.input(k).name() == inputs_[0].name) index = k;
  // The import shape may fill in free dimensions but not alter fixed ones: {-1, 3, 48, -1} accepts
  // 1,3,48,320 and refuses 1,3,32,320.
  if (shape.size() != inputs_[0].dims.size()) fail(path, "dnn_import_shape does not fit the model input");
  for (std::size_t k = 0; k < shape.size(); ++k)
    if (inputs_[0].dims[k] != -1 && inputs_[0].dims[k] != shape[k])
      fail(path, "dnn_import_shape does not fit the model input");
  impl_->net = importNet(path, withInputShape(model, index, shape));
  // Moving has to wait until withInputShape has made its copy. graph refers into this model and
  // must not be used from here on.
  impl_->model = std::move(model);
  impl_->boundInput = index;
  impl_->importShape = shape;
}

OnnxSession::~OnnxSession() = default;

std::vector<cv::Mat> OnnxSession::run(const std::vector<std::pair<std::string, cv::Mat>>& inputs,
                                      const std::vector<std::string>& outputNames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!impl_) throw std::runtime_error("model session released: " + path_);
  if (outputNames.empty()) throw std::runtime_error("no output requested: " + path_);
  // Names and blob types are checked before a network is touched, so a bad request fails without
  // changing any network's inputs.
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
  cv::dnn::Net* net = &impl_->net;
  if (impl_->boundInput >= 0) {
    for (const auto& [name, blob] : inputs) {
      if (name != inputs_[0].name) continue;
      const std::vector<int> shape(blob.size.p, blob.size.p + blob.dims);
      // The shape from construction uses the main network, which net already points to.
      if (shape == impl_->importShape) break;
      if (shape.size() != inputs_[0].dims.size())
        throw std::runtime_error("input " + name + " does not fit the model's shape: " + path_);
      for (std::size_t k = 0; k < shape.size(); ++k)
        if (inputs_[0].dims[k] != -1 && inputs_[0].dims[k] != shape[k])
          throw std::runtime_error("input " + name + " does not fit the model's shape: " + path_);
      // With declared dims {-1, 3, 48, -1} and import shape {1, 3, 48, 320}, a blob of {4, 3, 48,
      // 640} gets its own network; later blobs of that shape reuse it.
      auto found = impl_->bound.find(shape);
      if (found == impl_->bound.end()) {
        // Each import costs about as much as a few runs; a handful of recent
        // shapes is what callers that batch by width come back to.
        if (impl_->bound.size() >= 8) impl_->bound.clear();
        // When eight shapes are held, a new one empties the map first. The import runs before the
        // insertion, so a shape that fails to import is not stored.
        found = impl_->bound.emplace(shape, importNet(path_, withInputShape(impl_->model, impl_->boundInput, shape))).first;
      }
      net = &found->second;
    }
  }
  std::vector<cv::Mat> results;
  try {
    for (const auto& [name, blob] : inputs) net->setInput(blob, name);
    // The order of names fixes the order of results, which callers rely on to match outputs by
    // position.
    std::vector<cv::String> names(outputNames.begin(), outputNames.end());
    net->forward(results, names);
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

// Waits for a run in progress, then frees every network and the kept model. Path, schema and
// metadata stay readable.
void OnnxSession::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_.reset();
}

bool OnnxSession::released() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !impl_;
}

}  // namespace folica
