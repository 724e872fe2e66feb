/*
 * Reads the text of cropped row images with an ONNX recognition model. recognize orders the rows,
 * by default through referenceArgsort on their aspect ratios, and cuts that order into batches of
 * at most six. recognitionTensor packs a batch at one common width, the session returns class
 * probabilities per horizontal step, and decodeGreedy turns them into characters, stored under the
 * caller's row index. The alphabet taken from the model's metadata at construction links class
 * numbers to text, so its size must equal the model's class count. Timing and batch records in
 * Impl belong to the latest call, so one observer cannot serve overlapping calls.
 */
#include "bookscan/native/observations/native_text_observer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "bookscan/native/observations/reference_resize.h"
#include "bookscan/native/surface_fit.h"
#include "bookscan/control/processing.h"
#include "common/onnx_session.h"

namespace native_observation {

namespace {

constexpr int kHeight = 48;
constexpr int kBatch = 6;
constexpr int kMaxRows = 500;
// Bounds rows times columns of one source image, not of a batch tensor.
constexpr double kMaxPixels = 12000000.0;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count()) / 1e9;
}

}  // namespace

// Accepts a whole number from 1 to 8 after optional spaces, tabs and a sign; anything else gives
// the fallback of 2 below 12 hardware threads and 4 from there on. "+3" gives 3, while "3 " falls
// back because the parse stops before the terminator.
int recognitionThreads(const char* value, unsigned hardwareThreads) {
  const int fallback = hardwareThreads < 12 ? 2 : 4;
  if (value == nullptr) return fallback;
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  // strtol would skip further white space such as a newline, so the first digit is checked by
  // hand.
  if (*digits < '0' || *digits > '9') return fallback;
  // strtol sets errno on overflow but does not clear it on success; a stale error would reject a
  // good value.
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(p, &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || n < 1 || n > 8) return fallback;
  return static_cast<int>(n);
}

// Only the exact text "0" switches the arena off; unset or any other text leaves it on.
bool recognitionArenaEnabled(const char* value) { return !(value != nullptr && std::string(value) == "0"); }

// The position in the result is the model's class number. "a\nb\n" gives blank, a, b and space:
// the final newline adds no entry, but an empty line in the middle is kept, since dropping it
// would shift every later class.
std::vector<std::string> recognitionAlphabet(const std::string& character) {
  std::vector<std::string> alphabet{"blank"};
  std::size_t start = 0;
  while (start < character.size()) {
    std::size_t end = character.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = character.size();
    std::string line = character.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    alphabet.push_back(std::move(line));
    start = last ? end : end + 1;
  }
  alphabet.emplace_back(" ");
  return alphabet;
}

// Rows narrower than 20:3 still get 320 columns (20 / 3 * 48). A ratio of 10 gives 480; fractions
// are cut off, and the range is tested before the cast so that the conversion to int cannot
// overflow.
int recognitionBatchWidth(double maxRatio) {
  const double ratio = std::max(20.0 / 3.0, maxRatio);
  const double width = ratio * kHeight;
  if (!(width >= 1.0 && width < 32769.0)) throw std::runtime_error("Recognition row exceeds width limit");
  return static_cast<int>(width);
}

// Pixels go from interleaved bytes to separate channel planes, with 0 mapped to -1 and 255 to 1.
// Columns right of a narrower row stay 0, the middle of that range.
cv::Mat recognitionTensor(const std::vector<cv::Mat>& rows, int width) {
  const int sizes[] = {static_cast<int>(rows.size()), 3, kHeight, width};
  cv::Mat tensor(4, sizes, CV_32F, cv::Scalar(0));
  const std::size_t plane = static_cast<std::size_t>(kHeight) * static_cast<std::size_t>(width);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const double ratio = static_cast<double>(rows[j].cols) / rows[j].rows;
    // This rounds up while the batch width is cut off: a ratio of 10.01 gives 481 against a width
    // of 480, so without the cap the copy would run past its line.
    const int w = std::min(static_cast<int>(std::ceil(ratio * kHeight)), width);
    const cv::Mat scaled = referenceTextResize(rows[j], {w, kHeight});
    float* base = tensor.ptr<float>() + j * 3 * plane;
    for (int y = 0; y < kHeight; ++y) {
      const uchar* src = scaled.ptr<uchar>(y);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          base[static_cast<std::size_t>(c) * plane + static_cast<std::size_t>(y) * width + x] =
              (static_cast<float>(src[3 * x + c]) / 255.0f - 0.5f) * 2.0f;
    }
  }
  return tensor;
}

// Keeps a step's best class when it is neither blank nor the same as the step before. Best classes
// 0, 5, 5, 0, 5 give alphabet entry 5 twice, at positions 1 and 4. The alphabet must hold at least
// `classes` entries, as it is indexed unchecked.
TextRowRecognition decodeGreedy(const float* probabilities, int steps, int classes,
                                const std::vector<std::string>& alphabet) {
  TextRowRecognition row;
  double sum = 0.0;
  int previous = -1;
  for (int t = 0; t < steps; ++t) {
    const float* step = probabilities + static_cast<std::size_t>(t) * classes;
    int best = 0;
    // The strict comparison gives a tie to the lowest class, so blank wins when it is level with a
    // character.
    for (int k = 1; k < classes; ++k)
      if (step[k] > step[best]) best = k;
    if (best != 0 && best != previous) {
      row.characters.push_back(alphabet[static_cast<std::size_t>(best)]);
      row.positions.push_back(t);
      row.confidence.push_back(step[best]);
      sum += step[best];
    }
    // Updated on blanks as well, which is what lets a blank separate two equal characters.
    previous = best;
  }
  // A row without characters gets one zero confidence and keeps score 0, so here confidence is
  // longer than characters.
  if (row.characters.empty())
    row.confidence.assign(1, 0.0f);
  else
    row.score = sum / static_cast<double>(row.characters.size());
  return row;
}

struct NativeTextObserver::Impl {
  // OpenCV's dnn threads are process-wide, so the thread count and arena
  // switch are kept for reporting and not applied to this session.
  int threads = 2;
  bool arena = true;
  std::unique_ptr<folica::OnnxSession> session;
  std::string inputName;
  std::string outputName;
  std::vector<std::string> alphabet;
  // Reset together with the batch records at the start of each recognize call.
  double inferenceSeconds = 0.0;
  std::vector<TextRecognitionBatch> batches;
  // A recogniser declared for one row per run (the OpenCV conversion of the
  // published model) gets the batch's rows one by one, each at the batch
  // width; rows never influence each other, so the outputs are the same.
  bool oneRowAtATime = false;

  cv::Mat run(const cv::Mat& tensor) {
    return session->run({{inputName, tensor}}, {outputName}).at(0);
  }

  // Runs the batch one row at a time and stacks the results into the [n, steps, classes] shape
  // that a single batched run would give.
  cv::Mat runRows(const cv::Mat& tensor) {
    const int n = tensor.size[0];
    const int rowSizes[] = {1, tensor.size[1], tensor.size[2], tensor.size[3]};
    const std::size_t rowFloats = tensor.total() / static_cast<std::size_t>(n);
    cv::Mat stacked;
    for (int j = 0; j < n; ++j) {
      // The header shares the tensor's memory instead of copying it, so the tensor must outlive
      // the run.
      const cv::Mat row(4, rowSizes, CV_32F, const_cast<float*>(tensor.ptr<float>()) + j * rowFloats);
      const cv::Mat out = run(row);
      // An unexpected output is handed back as it is, leaving the rejection to the shape check in
      // recognize.
      if (out.dims != 3 || out.size[0] != 1 || out.type() != CV_32F) return out;
      // The first row's output fixes steps and classes for the whole stack.
      if (stacked.empty()) {
        const int sizes[] = {n, out.size[1], out.size[2]};
        stacked.create(3, sizes, CV_32F);
      } else if (out.size[1] != stacked.size[1] || out.size[2] != stacked.size[2]) {
        // Its first dimension is 1 while recognize calls this for two or more rows, so the shape
        // check there throws.
        return out;
      }
      const cv::Mat dense = out.isContinuous() ? out : out.clone();
      std::copy(dense.ptr<float>(), dense.ptr<float>() + dense.total(), stacked.ptr<float>() + j * dense.total());
    }
    return stacked;
  }
};

// Reads both environment settings once, so later changes to them have no effect on this observer.
// Only the model's first input and first output are used.
NativeTextObserver::NativeTextObserver(const std::string& modelPath) : impl_(std::make_unique<Impl>()) {
  impl_->threads = recognitionThreads(std::getenv("VARNEL_BOOKSCAN_TEXT_THREADS"), static_cast<unsigned>(varnel::bookscan::processingCores()));
  impl_->arena = recognitionArenaEnabled(std::getenv("VARNEL_BOOKSCAN_TEXT_ARENA"));
  impl_->session = std::make_unique<folica::OnnxSession>(modelPath);
  if (impl_->session->inputs().empty() || impl_->session->outputs().empty())
    throw std::runtime_error("Recognition model has no input or output");
  impl_->inputName = impl_->session->inputs()[0].name;
  impl_->outputName = impl_->session->outputs()[0].name;
  const auto& declared = impl_->session->inputs()[0].dims;
  // A dynamic or larger batch dimension leaves this false, and whole batches are then run at once.
  impl_->oneRowAtATime = declared.size() == 4 && declared[0] == 1;
  const auto& meta = impl_->session->metadata();
  const auto it = meta.find("character");
  if (it == meta.end()) throw std::runtime_error("Recognition model has no character dictionary");
  impl_->alphabet = recognitionAlphabet(it->second);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
NativeTextObserver::~NativeTextObserver() = default;

// Covers model runs and decoding of the latest completed call, without tensor preparation.
double NativeTextObserver::inferenceSeconds() const { return impl_->inferenceSeconds; }
const std::vector<TextRecognitionBatch>& NativeTextObserver::batches() const { return impl_->batches; }
const std::vector<std::string>& NativeTextObserver::alphabet() const { return impl_->alphabet; }
int NativeTextObserver::threads() const { return impl_->threads; }
bool NativeTextObserver::arenaEnabled() const { return impl_->arena; }

// Results come back in the order of `rows`, whatever the batch order. Each image must be non-empty
// 8-bit with three channels. A given `order` must be a permutation of the row indices, and a
// non-empty dumpFolder receives each input tensor as raw floats.
std::vector<TextRowRecognition> NativeTextObserver::recognize(const std::vector<cv::Mat>& rows,
                                                              const std::string& dumpFolder,
                                                              const std::vector<int>& order) {
  // Cleared before the checks, so a rejected call does not leave the figures of the previous one.
  impl_->inferenceSeconds = 0.0;
  impl_->batches.clear();
  if (rows.size() > static_cast<std::size_t>(kMaxRows)) throw std::runtime_error("Too many text row images");
  const int n = static_cast<int>(rows.size());
  std::vector<double> ratios(rows.size());
  for (int i = 0; i < n; ++i) {
    const cv::Mat& r = rows[static_cast<std::size_t>(i)];
    if (r.empty() || r.type() != CV_8UC3 || static_cast<double>(r.rows) * r.cols > kMaxPixels)
      throw std::runtime_error("Invalid text row image");
    ratios[static_cast<std::size_t>(i)] = static_cast<double>(r.cols) / static_cast<double>(r.rows);
  }
  std::vector<int> sequence;
  if (order.empty()) {
    for (std::int32_t k : referenceArgsort(ratios)) sequence.push_back(k);
  } else {
    // Equal length, indices in range and no repeats together prove that each row is read exactly
    // once.
    std::vector<char> seen(rows.size(), 0);
    if (order.size() != rows.size()) throw std::runtime_error("Invalid recognition batch order");
    for (int k : order) {
      if (k < 0 || k >= n || seen[static_cast<std::size_t>(k)]) throw std::runtime_error("Invalid recognition batch order");
      seen[static_cast<std::size_t>(k)] = 1;
    }
    sequence = order;
  }

  std::vector<TextRowRecognition> result(rows.size());
  // Rounds up: 13 rows make three batches, the last with one row, and no rows make none.
  const int batchCount = (n + kBatch - 1) / kBatch;
  impl_->batches.resize(static_cast<std::size_t>(batchCount));
  double prepareSum = 0, forwardSum = 0, decodeSum = 0, total = 0;
  const Clock::time_point wallStart = Clock::now();
  for (int b = 0; b < batchCount; ++b) {
    varnel::bookscan::processingCheckpoint();
    const Clock::time_point t0 = Clock::now();
    const int first = kBatch * b;
    const int last = std::min(first + kBatch, n);
    std::vector<int> members(sequence.begin() + first, sequence.begin() + last);
    double widest = 0.0;
    std::vector<cv::Mat> images;
    for (int k : members) {
      widest = std::max(widest, ratios[static_cast<std::size_t>(k)]);
      images.push_back(rows[static_cast<std::size_t>(k)]);
    }
    // The same lower limit as in recognitionBatchWidth, kept as a ratio for the step share below.
    const double u = std::max(20.0 / 3.0, widest);
    const int width = recognitionBatchWidth(widest);
    const cv::Mat tensor = recognitionTensor(images, width);
    TextRecognitionBatch& record = impl_->batches[static_cast<std::size_t>(b)];
    record.first = first;
    record.width = width;
    record.rows = members;

    if (!dumpFolder.empty()) {
      std::ofstream dump(dumpFolder + "/batch-" + std::to_string(first) + ".f32", std::ios::binary);
      dump.write(reinterpret_cast<const char*>(tensor.ptr<float>()),
                 static_cast<std::streamsize>(tensor.total() * sizeof(float)));
      if (!dump) throw std::runtime_error("Cannot write recognition tensor diagnostics");
    }

    const Clock::time_point t1 = Clock::now();
    const cv::Mat out = impl_->oneRowAtATime && members.size() > 1 ? impl_->runRows(tensor)
                                                                    : impl_->run(tensor);
    const Clock::time_point t2 = Clock::now();
    const int classes = static_cast<int>(impl_->alphabet.size());
    // The class count is checked before decoding because decodeGreedy uses class numbers as
    // alphabet indices.
    if (out.dims != 3 || out.size[0] != static_cast<int>(members.size()) || out.size[1] < 1 || out.size[2] != classes ||
        out.type() != CV_32F)
      throw std::runtime_error("Unexpected CTC output shape or dictionary");
    const cv::Mat probabilities = out.isContinuous() ? out : out.clone();
    const int steps = out.size[1];
    for (std::size_t j = 0; j < members.size(); ++j) {
      const int k = members[j];
      TextRowRecognition row = decodeGreedy(probabilities.ptr<float>() + j * static_cast<std::size_t>(steps) * classes,
                                            steps, classes, impl_->alphabet);
      // The share of the steps that the row's own pixels cover, without the padding: ratio 5 in a
      // batch of ratio 10 with 60 steps gives 30. It stays fractional.
      row.steps = (ratios[static_cast<std::size_t>(k)] / u) * steps;
      result[static_cast<std::size_t>(k)] = std::move(row);
    }
    const Clock::time_point t3 = Clock::now();
    prepareSum += seconds(t0, t1);
    forwardSum += seconds(t1, t2);
    decodeSum += seconds(t1, t3) - seconds(t1, t2);
    total += seconds(t1, t3);
  }
  impl_->inferenceSeconds = total;
  if (std::getenv("VARNEL_BOOKSCAN_PROFILE") != nullptr)
    std::clog << "BOOKSCAN_CTC batches=" << batchCount << " prepare_sum_s=" << prepareSum
              << " forward_sum_s=" << forwardSum << " decode_sum_s=" << decodeSum
              << " wall_s=" << seconds(wallStart, Clock::now()) << "\n";
  return result;
}

}  // namespace native_observation
