/*
 * Loads the ONNX sessions of one model folder into a single process-wide slot and runs them
 * without making the caller deaf to a stop request. A mutex guards the slot, and callers receive
 * shared pointers, so replacing or releasing the cached models leaves a running job its own
 * sessions. Each inference goes through fingerInfer, which polls the processing control while a
 * worker thread computes. fingerProbability builds on it: it fits the image into the detector's
 * square, runs the network and maps the two-class result back to the image's size.
 */
#include "bookscan/cleanup/finger_models.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::detail {

namespace {

constexpr int kDetectorSide = 384;

struct FingerModelCache {
  std::mutex mutex;
  std::shared_ptr<FingerModels> models;
  std::string folder;
};

// Allocated once and not deleted, so no static destructor tears the sessions down while the
// process exits.
FingerModelCache& fingerModelCache() {
  static FingerModelCache* cache = new FingerModelCache();
  return *cache;
}

std::shared_ptr<folica::OnnxSession> loadSession(const std::string& folder, const char* file) {
  const std::filesystem::path path = std::filesystem::path(folder) / file;
  std::error_code ec;
  // The error_code overload does not throw, so a path that cannot be queried is reported as
  // missing too.
  if (!std::filesystem::is_regular_file(path, ec)) {
    const std::u8string utf8 = path.u8string();
    throw std::runtime_error("Finger removal model missing: " + std::string(utf8.begin(), utf8.end()));
  }
  auto session = std::make_shared<folica::OnnxSession>(path.string());
  processingCheckpoint();
  return session;
}

std::vector<std::string> outputNames(const folica::OnnxSession& session) {
  std::vector<std::string> names;
  for (const auto& o : session.outputs()) names.push_back(o.name);
  return names;
}

}  // namespace

std::shared_ptr<FingerModels> fingerModels(const std::string& folder) {
  FingerModelCache& cache = fingerModelCache();
  // The lock is held through loading, so a second caller waits and then finds the models instead
  // of loading them twice.
  std::lock_guard<std::mutex> lock(cache.mutex);
  processingCheckpoint();
  if (cache.models && cache.folder == folder) return cache.models;
  auto fresh = std::make_shared<FingerModels>();
  fresh->detector = loadSession(folder, "finger-research.onnx");
  fresh->encoder = loadSession(folder, "mobile_sam.encoder.onnx");
  fresh->decoder = loadSession(folder, "mobile_sam.decoder.onnx");
  // The slot is written after all three loads succeeded; a throw above leaves the earlier models
  // and folder paired.
  cache.models = fresh;
  cache.folder = folder;
  return fresh;
}

std::vector<cv::Mat> fingerInfer(folica::OnnxSession& session,
                                 const std::vector<std::pair<std::string, cv::Mat>>& inputs) {
  const std::vector<std::string> names = outputNames(session);
  processingCheckpoint();
  // The worker holds references to names and inputs, so this function must not leave before the
  // run has ended.
  std::future<std::vector<cv::Mat>> run =
      std::async(std::launch::async, [&session, &inputs, &names] { return session.run(inputs, names); });
  std::vector<cv::Mat> outputs;
  // A future can be read once. This flag tells an error thrown by the model (already taken by get)
  // from a stop raised while polling.
  bool taken = false;
  try {
    while (run.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) processingCheckpoint();
    taken = true;
    outputs = run.get();
  } catch (...) {
    // The dnn backend cannot abort a forward pass: a stop waits for the run
    // to end (it still reads the caller's inputs) before it leaves.
    if (!taken) {
      // An error of the run itself is dropped here, so that the caller sees the stop.
      try {
        run.get();
      } catch (...) {
      }
    }
    throw;
  }
  processingCheckpoint();
  return outputs;
}

cv::Mat fingerProbability(FingerModels& models, const cv::Mat& rgb) {
  // The longer side becomes 384: a 1024x768 image gives s = 0.375 and 384x288, leaving the lowest
  // 96 rows as padding.
  const double s = static_cast<double>(kDetectorSide) / std::max(rgb.rows, rgb.cols);
  const int w = cvRound(rgb.cols * s), h = cvRound(rgb.rows * s);
  // The padding is the normalisation mean times 255 (0.485 * 255 = 123.7), so it reaches the
  // network as nearly zero.
  cv::Mat canvas(kDetectorSide, kDetectorSide, CV_8UC3, cv::Scalar(124, 116, 104));
  cv::Mat scaled;
  folica::banded::resizeArea(rgb, scaled, cv::Size(w, h));
  scaled.copyTo(canvas(cv::Rect(0, 0, w, h)));
  static const float mean[3] = {0.485f, 0.456f, 0.406f}, deviation[3] = {0.229f, 0.224f, 0.225f};
  const int dims[4] = {1, 3, kDetectorSide, kDetectorSide};
  cv::Mat blob(4, dims, CV_32F);
  for (int c = 0; c < 3; ++c) {
    float* plane = blob.ptr<float>(0, c);
    for (int y = 0; y < kDetectorSide; ++y) {
      const cv::Vec3b* row = canvas.ptr<cv::Vec3b>(y);
      for (int x = 0; x < kDetectorSide; ++x)
        plane[y * kDetectorSide + x] = (row[x][c] / 255.f + (-mean[c])) / deviation[c];
    }
  }
  const std::vector<cv::Mat> outputs = fingerInfer(*models.detector, {{"image", blob}});
  const cv::Mat& logits = outputs.at(0);
  if (logits.dims != 4 || logits.size[0] != 1 || logits.size[1] != 2 || logits.size[2] != kDetectorSide ||
      logits.size[3] != kDetectorSide)
    throw std::runtime_error("Incompatible finger detector output");
  cv::Mat probability(kDetectorSide, kDetectorSide, CV_32F);
  const float* l0 = logits.ptr<float>(0, 0);
  const float* l1 = logits.ptr<float>(0, 1);
  for (int i = 0; i < kDetectorSide * kDetectorSide; ++i) {
    // Softmax over two classes reduces to this logistic of their difference; equal logits give
    // 0.5. The clamp keeps exp finite in float.
    const float d = std::clamp(l0[i] - l1[i], -80.f, 80.f);
    probability.ptr<float>()[i] = 1.f / (1.f + std::exp(d));
  }
  cv::Mat out;
  // Only the part covered by the image is enlarged; the padding is cut off first.
  cv::resize(probability(cv::Rect(0, 0, w, h)), out, rgb.size(), 0, 0, cv::INTER_LINEAR);
  return out;
}

void releaseBookFingerModels() {
  FingerModelCache& cache = fingerModelCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.models.reset();
  cache.folder.clear();
}

}  // namespace varnel::bookscan::detail
