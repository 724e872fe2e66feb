#pragma once

// Drawn spreads and deterministic stage doubles for the book pipeline's
// orchestration tests: the doubles record what the pipeline hands them and
// answer as a dewarper with a model would, without any model.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "bookscan/control/pipeline_stages.h"
#include "bookscan/control/processing.h"
#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

namespace pipeline_fixture {

using namespace varnel::bookscan;

// A model folder of this process holding one placeholder file (the
// pipeline decides by what is installed; the file need not load).
struct PlaceholderModels {
  std::filesystem::path path;
  PlaceholderModels(const std::string& tag, const std::string& file) {
    path = std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::ofstream(path / file) << "placeholder";
  }
  ~PlaceholderModels() { std::filesystem::remove_all(path); }
  PlaceholderModels(const PlaceholderModels&) = delete;
  PlaceholderModels& operator=(const PlaceholderModels&) = delete;
};

inline const book_spread::Spread& creasedSpread() {
  static const book_spread::Spread spread = [] {
    book_spread::Options o;
    o.size = cv::Size(1200, 900);
    o.creaseCore = 0.005;
    return book_spread::draw(o);
  }();
  return spread;
}

// Geometry of the spread as the application gives it back after review.
inline const DetectionResult& detectedSpread() {
  static const DetectionResult d = [] {
    BookPipeline pipeline(PipelineConfig{});
    return pipeline.detect(creasedSpread().image, Layout::Automatic);
  }();
  return d;
}

// One dewarp call as the double saw it.
struct DewarpCall {
  UvDocConfig config;
  PageGeometry page;
  std::thread::id thread;
};

// Shared by every dewarper the double makes. `answer` decides each page.
struct DewarpLog {
  std::mutex lock;
  std::vector<DewarpCall> calls;
  std::function<DewarpResult(const DewarpCall&, int callIndex)> answer;

  std::vector<DewarpCall> snapshot() {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
};

// A usable page of the geometry's output size, as a model run returns it.
inline DewarpResult modelPage(const PageGeometry& page, const std::string& message) {
  DewarpResult r;
  r.ok = true;
  r.usedModel = true;
  const cv::Size size(std::max(2, std::min(page.outputSize.width, 400)), std::max(2, std::min(page.outputSize.height, 400)));
  r.image = cv::Mat(size, CV_8UC3, cv::Scalar(240, 240, 240));
  r.coverage = cv::Mat(size, CV_32F, cv::Scalar(1.0));
  r.grid = cv::Mat(9, 9, CV_32FC2, cv::Scalar(0, 0));
  r.message = message;
  r.inferenceMs = 5.0;
  return r;
}

class RecordingDewarper final : public PageDewarper {
 public:
  RecordingDewarper(UvDocConfig config, std::shared_ptr<DewarpLog> log) : config_(std::move(config)), log_(std::move(log)) {}
  DewarpResult process(const cv::Mat&, const PageGeometry& page) override {
    DewarpCall call{config_, page, std::this_thread::get_id()};
    int index = 0;
    {
      std::lock_guard<std::mutex> hold(log_->lock);
      index = static_cast<int>(log_->calls.size());
      log_->calls.push_back(call);
    }
    return log_->answer(call, index);
  }

 private:
  UvDocConfig config_;
  std::shared_ptr<DewarpLog> log_;
};

inline bool isPreflight(const DewarpCall& call) { return call.config.outputSizeLimit == 960 && !call.config.fullRefinement; }

// The stage table with a recording dewarper and recording crease and
// cleanup stages; everything else as without models.
struct RecordingStages {
  std::shared_ptr<DewarpLog> log = std::make_shared<DewarpLog>();
  std::vector<int> exclusionTags;  // the tag of each mask handed to cleanup, in order
  int cleanups = 0;
  std::function<void()> warmup = [] {};

  PipelineStages table() {
    PipelineStages s = unfilledPipelineStages();
    auto shared = log;
    s.makeDewarper = [shared](const UvDocConfig& c) -> std::unique_ptr<PageDewarper> {
      return std::make_unique<RecordingDewarper>(c, shared);
    };
    // Tags each exclusion mask with the page's left corner so the order can
    // be checked.
    s.excludeVerifiedSamplingCrease = [](const cv::Mat&, const cv::Mat&, const PageGeometry& page, DewarpResult&,
                                         cv::Mat* exclusion) {
      *exclusion = cv::Mat(1, 1, CV_32S, cv::Scalar(static_cast<int>(page.corners[0].x)));
    };
    s.cleanBookGutter = [this](std::vector<DewarpResult>& pages, const std::vector<cv::Mat>& masks, const cv::Mat&,
                               DetectionResult&) {
      ++cleanups;
      EXPECT_EQ(pages.size(), masks.size());
      for (const cv::Mat& m : masks) exclusionTags.push_back(m.at<int>(0, 0));
    };
    s.warmGlyphAtlas = [this] { warmup(); };
    return s;
  }
};

}  // namespace pipeline_fixture
