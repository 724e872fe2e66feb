#pragma once

// CTC text-row recogniser of the native page geometry: batches rows by
// aspect ratio, scales them bit-exactly to the model's height and decodes
// the per-step class probabilities greedily.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace native_observation {

struct TextRowRecognition {
  std::vector<std::string> characters;
  std::vector<int> positions;
  std::vector<float> confidence;
  double steps = 0.0;
  double score = 0.0;
};

struct TextRecognitionBatch {
  int first = 0;
  int width = 0;
  std::vector<int> rows;
};

// Intra-op thread count for `VARNEL_BOOKSCAN_TEXT_THREADS` (null when unset).
int recognitionThreads(const char* value, unsigned hardwareThreads);
// Whether the memory arena stays on for `VARNEL_BOOKSCAN_TEXT_ARENA`.
bool recognitionArenaEnabled(const char* value);
// "blank", one entry per line of the model's "character" metadata, then " ".
std::vector<std::string> recognitionAlphabet(const std::string& character);
// Tensor width of a batch whose widest row has `maxRatio` (columns / rows).
int recognitionBatchWidth(double maxRatio);
// [n, 3, 48, width] float tensor of the rows, scaled to -1..1, zero padded.
cv::Mat recognitionTensor(const std::vector<cv::Mat>& rows, int width);
// Greedy CTC decoding of one row's [T, C] probabilities.
TextRowRecognition decodeGreedy(const float* probabilities, int steps, int classes,
                                const std::vector<std::string>& alphabet);

class NativeTextObserver {
 public:
  // Throws std::runtime_error when the model cannot be loaded or has no
  // "character" dictionary.
  explicit NativeTextObserver(const std::string& modelPath);
  ~NativeTextObserver();
  NativeTextObserver(const NativeTextObserver&) = delete;
  NativeTextObserver& operator=(const NativeTextObserver&) = delete;

  std::vector<TextRowRecognition> recognize(const std::vector<cv::Mat>& rows, const std::string& dumpFolder = {},
                                            const std::vector<int>& order = {});
  double inferenceSeconds() const;
  const std::vector<TextRecognitionBatch>& batches() const;
  const std::vector<std::string>& alphabet() const;
  int threads() const;
  bool arenaEnabled() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace native_observation
