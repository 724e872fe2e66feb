#include "bookscan/pipeline_stages.h"

#include <stdexcept>
#include <utility>

#include "bookscan/glyph_atlas.h"
#include "bookscan/processing.h"

namespace varnel::bookscan {

namespace {

// Without the grid model every dewarp is a failed page that lost nothing,
// so the pipeline takes its geometry-only route.
class UnavailableDewarper final : public PageDewarper {
 public:
  DewarpResult process(const cv::Mat&, const PageGeometry&) override {
    DewarpResult result;
    result.message = "UVDoc dewarper unavailable";
    result.geometryNote = result.message;
    return result;
  }
};

// The function-local static is built on first use, so code running during static initialisation of
// another module still finds a filled table.
PipelineStages& table() {
  static PipelineStages stages = unfilledPipelineStages();
  return stages;
}

}  // namespace

PipelineStages unfilledPipelineStages() {
  PipelineStages s;
  s.makeDewarper = [](const UvDocConfig&) -> std::unique_ptr<PageDewarper> {
    return std::make_unique<UnavailableDewarper>();
  };
  s.openReuseScope = [](const cv::Mat&) -> std::unique_ptr<StageScope> { return nullptr; };
  s.startPageTask = [](std::function<void()> task) { return processingAsync(std::move(task)); };
  s.excludeVerifiedSamplingCrease = [](const cv::Mat&, const cv::Mat&, const PageGeometry&, DewarpResult&,
                                       cv::Mat* exclusion) {
    // Releasing leaves an empty mask, so a mask from an earlier call cannot be taken for this
    // result.
    if (exclusion != nullptr) exclusion->release();
  };
  s.cleanBookGutter = [](std::vector<DewarpResult>&, const std::vector<cv::Mat>&, const cv::Mat&,
                         DetectionResult&) {};
  s.warmGlyphAtlas = [] { glyph_geometry::systemGlyphAtlas(); };
  s.processNative = [](const cv::Mat&, const std::string&, const std::string&, int, const std::string&,
                       const std::string&, bool, native_spread::StageTimings, std::string,
                       const detail::PictureOptions*, const native_spread::FinalSamplingSource*,
                       std::string) -> native_spread::NativeSpread {
    throw std::runtime_error("Native spread pipeline unavailable");
  };
  // Answering false keeps a caller that asks first away from the repair entry below, which throws.
  s.suspiciousIllustratedEdges = [](const DetectionResult&) { return false; };
  s.repairIllustratedOutlines = [](const cv::Mat&, const cv::Mat&, DetectionResult&) {
    throw std::runtime_error("Illustrated outline repair unavailable");
  };
  return s;
}

PipelineStages& pipelineStages() { return table(); }

// The old table is moved into saved_ before the new one is assigned. Nested scopes must therefore
// end in reverse order, or an outer table would be restored too early.
ScopedPipelineStages::ScopedPipelineStages(PipelineStages stages) : saved_(std::move(table())) {
  table() = std::move(stages);
}

ScopedPipelineStages::~ScopedPipelineStages() { table() = std::move(saved_); }

}  // namespace varnel::bookscan
