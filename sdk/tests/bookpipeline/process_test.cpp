// BookPipeline::process and the gutter preflight: input checks, refusals
// that keep the photograph, and the orchestration of the stages, proved with
// deterministic stage doubles in the stage table.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/dewarp/text_stages.h"
#include "bookscan/surface/page_surface.h"
#include "pipeline_fixture.h"
#include "varnel/bookscan/single_page_selection.h"

namespace {

using namespace varnel::bookscan;
using namespace pipeline_fixture;

const std::string kBorderSentence =
    " Page boundary risk remains; review the physical edges and source-border completeness.";

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void expectPhotographPage(const ProcessResult& r, const cv::Mat& image) {
  ASSERT_EQ(r.pages.size(), 1u);
  const DewarpResult& p = r.pages[0];
  EXPECT_EQ(p.image.size(), image.size());
  EXPECT_EQ(cv::norm(p.image, image, cv::NORM_INF), 0.0);
  ASSERT_EQ(p.coverage.type(), CV_32F);
  EXPECT_EQ(cv::countNonZero(p.coverage != 1.0f), 0);
  EXPECT_EQ(p.message, r.message);
  EXPECT_TRUE(p.grid.empty());
  EXPECT_FALSE(r.success);
  EXPECT_TRUE(r.usedFallback);
}

TEST(BookPipelineProcess, RefusesImagesThatAreNotBgr8WithinTheSideLimit) {
  BookPipeline pipeline(PipelineConfig{});
  const std::string refusal = "Expected a non-empty BGR8 image smaller than 32767 pixels per side.";
  for (const cv::Mat& image : {cv::Mat(), cv::Mat(40, 40, CV_8UC4, cv::Scalar::all(200)),
                               cv::Mat(40, 40, CV_16UC3, cv::Scalar::all(200)), cv::Mat(2, 32767, CV_8UC3),
                               cv::Mat(32767, 2, CV_8UC3)}) {
    const ProcessResult r = pipeline.process(image, Layout::Automatic, nullptr);
    EXPECT_EQ(r.message, refusal);
    EXPECT_TRUE(r.pages.empty());
    EXPECT_EQ(r.elapsedMs, 0.0);
    EXPECT_FALSE(r.success);
  }
  const ProcessResult edge = pipeline.process(cv::Mat(2, 32766, CV_8UC3, cv::Scalar::all(90)), Layout::Automatic, nullptr);
  EXPECT_NE(edge.message, refusal);
  EXPECT_EQ(edge.pages.size(), 1u);
}

TEST(BookPipelineProcess, ExperimentalPartitionWithoutAutomaticOnlyReviews) {
  RecordingStages stages;
  ScopedPipelineStages seam(stages.table());
  PipelineConfig config;
  config.experimentalPartition = true;
  BookPipeline pipeline(config);
  const auto& image = creasedSpread().image;
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
  EXPECT_EQ(r.message,
            "Experimental spine partition only provides review candidates. Original image preserved; no automatic "
            "crop or dewarping was applied.");
  EXPECT_TRUE(r.detection.needsReview);
  expectPhotographPage(r, image);
  EXPECT_TRUE(stages.log->snapshot().empty());
}

TEST(BookPipelineProcess, InvalidGeometryKeepsThePhotographWithTheReason) {
  const auto& image = creasedSpread().image;
  DetectionResult given = detectedSpread();
  given.pages[1].corners[2] = cv::Point2f(-50.f, 40.f);
  std::string reason;
  ASSERT_FALSE(BookPipeline::validateGeometry(given, image.size(), reason));
  BookPipeline pipeline(PipelineConfig{});
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &given);
  EXPECT_FALSE(r.detection.ok);
  EXPECT_EQ(r.message, given.message + " " + reason + " Original image preserved.");
  expectPhotographPage(r, image);
}

TEST(BookPipelineProcess, CancellationBecomesTheFailureResult) {
  static const unsigned char flag = 1;
  Control control;
  control.cancelFlag = &flag;
  ScopedControl scope(control);
  BookPipeline pipeline(PipelineConfig{});
  const auto& image = creasedSpread().image;
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
  EXPECT_EQ(r.message, "Book processing failed: Book processing cancelled; original image preserved.");
  expectPhotographPage(r, image);
  EXPECT_EQ(r.pages[0].geometryNote, "Book processing cancelled");
}

TEST(BookPipelineProcess, WithoutModelsEveryPageTakesTheGeometryOnlyRoute) {
  BookPipeline pipeline(PipelineConfig{});
  const auto& image = creasedSpread().image;
  const DetectionResult& given = detectedSpread();
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &given);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_TRUE(r.usedFallback);
  ASSERT_EQ(r.pages.size(), 2u);
  for (const DewarpResult& page : r.pages) {
    EXPECT_FALSE(page.usedModel);
    EXPECT_EQ(page.message.rfind("No UVDoc grid model configured | ", 0), 0u) << page.message;
    EXPECT_EQ(page.image.rows, r.detection.pages[0].outputSize.height);
  }
  std::string expected = r.pages[0].message + " | " + r.pages[1].message;
  if (r.detection.needsReview) expected += " Check detected page boundaries before archiving.";
  if (r.detection.boundaryRisk) expected += kBorderSentence;
  EXPECT_EQ(r.message, expected);
}

// Without the model the fallback flattening is all the work of a page: the
// second page's runs on its own thread while the first page's runs on the
// caller's, and the stages of both still reach the caller's callback on the
// caller's thread. Each page's text-line stage waits for the other's to
// start (with a generous deadline), which only happens when they overlap.
TEST(BookPipelineProcess, WithoutModelsBothPagesFlattenAtOnceTheirStagesReportedOnTheCaller) {
  struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    bool waitedInVain = false;
  } meeting;
  TextStages text = defaultTextStages();
  text.refineTextLines = [&meeting, refine = text.refineTextLines](const cv::Mat& preview) {
    {
      std::unique_lock<std::mutex> lock(meeting.mutex);
      meeting.threads.insert(std::this_thread::get_id());
      meeting.arrived.notify_all();
      if (!meeting.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return meeting.threads.size() >= 2; }))
        meeting.waitedInVain = true;
    }
    return refine(preview);
  };
  const ScopedTextStages scripted(text);

  struct Reports {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> stages;
  } reports;
  Control control;
  control.stage = [](const char* name, void* user) {
    auto* r = static_cast<Reports*>(user);
    const std::lock_guard<std::mutex> lock(r->mutex);
    r->stages.emplace_back(name, std::this_thread::get_id());
  };
  control.user = &reports;
  const ScopedControl installed(control);

  PipelineConfig config;
  config.glyphWarmup = true;  // as the app runs it: with the text stages
  BookPipeline pipeline(config);
  const ProcessResult r = pipeline.process(creasedSpread().image, Layout::Automatic, &detectedSpread());
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_FALSE(meeting.waitedInVain) << "one page's text stages ran while the other page waited";
  EXPECT_EQ(meeting.threads.size(), 2u);
  EXPECT_EQ(meeting.threads.count(std::this_thread::get_id()), 1u);
  int pageGeometry = 0;
  for (const auto& [name, thread] : reports.stages) {
    EXPECT_EQ(thread, std::this_thread::get_id()) << name;
    pageGeometry += name == "page-geometry";
  }
  EXPECT_EQ(pageGeometry, 2);  // one per page
}

// A single-page capture saves one page of a spread. Only that page is
// flattened, exactly as it is when both are, on the caller's thread; the
// facing page stands in its place as the plain crop of its corners.
TEST(BookPipelineProcess, ASinglePageCaptureFlattensOnlyThePageItKeeps) {
  PipelineConfig config;
  config.glyphWarmup = true;  // as the app runs it: with the text stages
  BookPipeline pipeline(config);
  const cv::Mat& image = creasedSpread().image;
  const ProcessResult both = pipeline.process(image, Layout::Automatic, nullptr);
  ASSERT_TRUE(both.success) << both.message;
  ASSERT_EQ(both.pages.size(), 2u);
  for (const DewarpResult& page : both.pages) EXPECT_NE(page.geometryNote.rfind(kFacingPageNotFlattened, 0), 0u);

  for (const int side : {-1, 0, 1}) {
    SCOPED_TRACE("side " + std::to_string(side));
    const int kept = singlePageKept(both.detection, image.size(), side);
    ASSERT_TRUE(kept == 0 || kept == 1);
    const int facing = 1 - kept;
    const ProcessResult one = pipeline.process(image, Layout::Automatic, nullptr, side);
    ASSERT_TRUE(one.success) << one.message;
    ASSERT_EQ(one.pages.size(), 2u);
    const DewarpResult& page = one.pages[static_cast<size_t>(kept)];
    ASSERT_EQ(page.image.size(), both.pages[static_cast<size_t>(kept)].image.size());
    EXPECT_EQ(cv::norm(page.image, both.pages[static_cast<size_t>(kept)].image, cv::NORM_INF), 0.0)
        << "the kept page is the one a two-page run flattens";
    const DewarpResult& other = one.pages[static_cast<size_t>(facing)];
    EXPECT_EQ(other.geometryNote.rfind(kFacingPageNotFlattened, 0), 0u) << other.geometryNote;
    EXPECT_TRUE(other.ok);
    UvDocConfig sampling;
    sampling.pixelBudget = config.pixelBudget;
    const DewarpResult crop = plainPerspectivePage(image, one.detection.pages[static_cast<size_t>(facing)], sampling);
    // The gutter cleanup may still cut blank columns off its gutter side.
    ASSERT_EQ(other.image.rows, crop.image.rows);
    ASSERT_LE(other.image.cols, crop.image.cols);
    const int from = facing == 0 ? 0 : crop.image.cols - other.image.cols;
    EXPECT_EQ(cv::norm(other.image, crop.image.colRange(from, from + other.image.cols), cv::NORM_INF), 0.0)
        << "the facing page is its plain crop";
  }

  // A reviewed spread of which one page is kept: the same, on the hand-set corners.
  const int kept = singlePageKept(both.detection, image.size(), 1);
  ASSERT_TRUE(kept == 0 || kept == 1);
  const ProcessResult reviewed = pipeline.process(image, Layout::SinglePage, &both.detection, 1);
  ASSERT_TRUE(reviewed.success) << reviewed.message;
  ASSERT_EQ(reviewed.pages.size(), 2u);
  EXPECT_NE(reviewed.pages[static_cast<size_t>(kept)].geometryNote.rfind(kFacingPageNotFlattened, 0), 0u);
  EXPECT_EQ(reviewed.pages[static_cast<size_t>(1 - kept)].geometryNote.rfind(kFacingPageNotFlattened, 0), 0u);
}

TEST(BookPipelineProcess, ModelPagesGiveTheCompletionMessageSecondPageOnItsTaskMasksInPageOrder) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, "model page"); };
  // Making the dewarper takes a known while, so its share of the run is seen.
  PipelineStages table = stages.table();
  int dewarpersMade = 0;
  table.makeDewarper = [make = table.makeDewarper, &dewarpersMade](const UvDocConfig& c) {
    ++dewarpersMade;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return make(c);
  };
  ScopedPipelineStages seam(table);
  BookPipeline pipeline(PipelineConfig{});
  const auto& image = creasedSpread().image;
  const DetectionResult& given = detectedSpread();
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &given);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_FALSE(r.usedFallback);
  std::string expected =
      "CPU four-edge constrained UVDoc completed. Geometric validity does not guarantee content completeness. Check "
      "detected page boundaries before archiving.";
  if (r.detection.boundaryRisk) expected += kBorderSentence;
  EXPECT_EQ(r.message, expected);
  EXPECT_TRUE(r.detection.needsReview);
  const auto calls = stages.log->snapshot();
  ASSERT_EQ(calls.size(), 2u);  // a given geometry skips the preflight
  const std::thread::id caller = std::this_thread::get_id();
  int onCaller = 0;
  for (const DewarpCall& c : calls) {
    EXPECT_FALSE(isPreflight(c));
    EXPECT_TRUE(c.config.fullRefinement);
    EXPECT_TRUE(c.config.modelPath.empty());
    if (c.thread == caller) {
      ++onCaller;
      EXPECT_EQ(c.page.corners[0], r.detection.pages[0].corners[0]);
    } else {
      EXPECT_EQ(c.page.corners[0], r.detection.pages[1].corners[0]);
    }
  }
  EXPECT_EQ(onCaller, 1);
  EXPECT_EQ(stages.cleanups, 1);
  EXPECT_EQ(stages.exclusionTags, (std::vector<int>{static_cast<int>(r.detection.pages[0].corners[0].x),
                                                    static_cast<int>(r.detection.pages[1].corners[0].x)}));
  EXPECT_GE(r.modelLoadMs, 20.0);
  EXPECT_EQ(dewarpersMade, 2);  // page 2's task makes one of its own
  const ProcessResult again = pipeline.process(image, Layout::Automatic, &given);
  // The page dewarper is reused; page 2's new one is not counted as loading.
  EXPECT_EQ(again.modelLoadMs, 0.0);
  EXPECT_EQ(dewarpersMade, 3);
}

TEST(BookPipelineProcess, FailedModelPageJoinsItsMessageWithTheGeometryOnlyPage) {
  RecordingStages stages;
  const std::thread::id caller = std::this_thread::get_id();
  stages.log->answer = [caller](const DewarpCall& call, int) {
    if (call.thread != caller) return modelPage(call.page, "");
    DewarpResult failed;
    failed.message = "Model grid folds";
    failed.inferenceMs = 7.5;
    return failed;
  };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  const ProcessResult r = pipeline.process(creasedSpread().image, Layout::Automatic, &detectedSpread());
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_TRUE(r.usedFallback);
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_FALSE(r.pages[0].usedModel);
  EXPECT_EQ(r.pages[0].inferenceMs, 7.5);
  EXPECT_EQ(r.pages[0].message.rfind("Model grid folds | ", 0), 0u) << r.pages[0].message;
  EXPECT_TRUE(r.pages[1].usedModel);
  EXPECT_EQ(r.message.rfind(r.pages[0].message, 0), 0u);
  EXPECT_EQ(r.message.find("CPU four-edge"), std::string::npos);
}

TEST(BookPipelineProcess, ContentRiskOnTheSecondPageDiscardsTheFirst) {
  RecordingStages stages;
  const std::thread::id caller = std::this_thread::get_id();
  stages.log->answer = [caller](const DewarpCall& call, int) {
    if (call.thread == caller) return modelPage(call.page, "first");
    DewarpResult risky;
    risky.contentRisk = true;
    risky.message = "Output lacks source support for 3% of its pixels";
    risky.invalidFraction = 0.03;
    return risky;
  };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  const auto& image = creasedSpread().image;
  const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
  EXPECT_EQ(r.message,
            "Book processing failed: Output lacks source support for 3% of its pixels; original image preserved.");
  expectPhotographPage(r, image);
  EXPECT_TRUE(r.pages[0].contentRisk);
  EXPECT_EQ(r.pages[0].invalidFraction, 0.03);
  EXPECT_EQ(stages.cleanups, 0);
}

TEST(BookPipelineProcess, WarmUpStopReachesTheFailureOtherFailuresAreIgnored) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, ""); };
  // The atlas is warmed only where a grid model is installed.
  const PlaceholderModels models("warmup_models", "uvdoc_grid.onnx");
  PipelineConfig config;
  config.glyphWarmup = true;
  config.modelDirectory = models.path.string();
  const auto& image = creasedSpread().image;
  {
    // Without the model nothing is warmed, so a warm-up that would stop
    // the capture is never run.
    stages.warmup = [] { throw ProcessingStopped("Book processing time limit exceeded"); };
    ScopedPipelineStages seam(stages.table());
    PipelineConfig without = config;
    without.modelDirectory.clear();
    BookPipeline pipeline(without);
    const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
    EXPECT_TRUE(r.success) << r.message;
  }
  {
    stages.warmup = [] { throw ProcessingStopped("Book processing time limit exceeded"); };
    ScopedPipelineStages seam(stages.table());
    BookPipeline pipeline(config);
    const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
    EXPECT_EQ(r.message, "Book processing failed: Book processing time limit exceeded; original image preserved.");
    expectPhotographPage(r, image);
  }
  {
    stages.warmup = [] { throw std::runtime_error("No system fonts"); };
    ScopedPipelineStages seam(stages.table());
    BookPipeline pipeline(config);
    const ProcessResult r = pipeline.process(image, Layout::Automatic, &detectedSpread());
    EXPECT_TRUE(r.success) << r.message;
    for (const DewarpCall& c : stages.log->snapshot()) EXPECT_TRUE(c.config.textRefinement);
  }
}

// ---- gutter preflight ----------------------------------------------------

DetectionResult preparedSpread() {
  DetectionResult d = detectedSpread();
  EXPECT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(d.pages[0].analysisInnerEdgeIndex, 1) << d.message;
  EXPECT_EQ(d.pages[1].analysisInnerEdgeIndex, 3) << d.message;
  return d;
}

TEST(BookPipelinePreflight, AcceptedAtOnceWithTheSecondPageSpeculatedOnItsOwnTask) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, "preflight page"); };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  DetectionResult d = preparedSpread();
  const std::string before = d.message;
  std::string reason;
  ASSERT_TRUE(pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason)) << reason;
  EXPECT_EQ(reason,
            " Page 1 automatic gutter neural preflight accepted. Page 2 automatic gutter neural preflight accepted.");
  EXPECT_TRUE(endsWith(d.message, reason));
  EXPECT_EQ(d.pages[0].analysisInnerEdgeIndex, 1);
  EXPECT_EQ(d.pages[1].analysisInnerEdgeIndex, 3);
  const auto calls = stages.log->snapshot();
  ASSERT_EQ(calls.size(), 2u);  // the final audit finds both pages cached
  for (const DewarpCall& c : calls) EXPECT_TRUE(isPreflight(c));
  EXPECT_NE(calls[0].thread, calls[1].thread);
}

TEST(BookPipelinePreflight, AcceptedAfterReducingConflictSegments) {
  RecordingStages stages;
  int firstPageAttempts = 0;
  stages.log->answer = [&firstPageAttempts](const DewarpCall& call, int) {
    if (call.page.analysisInnerEdgeIndex == 1 && firstPageAttempts++ == 0) {
      DewarpResult conflict;
      conflict.message = "Inner margin crosses protected ink";
      conflict.gutterConflictSegments = {cv::Vec2f(0.3f, 0.7f)};
      return conflict;
    }
    return modelPage(call.page, "");
  };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  DetectionResult d = preparedSpread();
  std::string reason;
  ASSERT_TRUE(pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason)) << reason;
  EXPECT_EQ(reason.rfind(" Page 1 automatic gutter neural preflight accepted after preserving protected material "
                         "segments.",
                         0),
            0u)
      << reason;
  EXPECT_GE(firstPageAttempts, 2);
}

TEST(BookPipelinePreflight, WithoutAModelBothInnerEdgesRevertAndEntrySizesReturn) {
  BookPipeline pipeline(PipelineConfig{});
  DetectionResult d = preparedSpread();
  const cv::Size entry0(1111, 1500), entry1(1234, 1500);
  d.pages[0].outputSize = entry0;
  d.pages[1].outputSize = entry1;
  const std::vector<cv::Point2f> physical0 = d.pages[0].analysisInnerEdge;
  std::string reason;
  ASSERT_TRUE(pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason)) << reason;
  EXPECT_NE(reason.find(" Page 1 automatic gutter retained original inner edge: No UVDoc grid model configured."),
            std::string::npos)
      << reason;
  EXPECT_NE(reason.find(" Page 2 automatic gutter retained original inner edge: No UVDoc grid model configured."),
            std::string::npos);
  EXPECT_TRUE(d.needsReview);
  EXPECT_TRUE(d.boundaryRisk);
  for (const PageGeometry& p : d.pages) {
    EXPECT_TRUE(p.analysisInnerEdge.empty());
    EXPECT_EQ(p.analysisInnerEdgeIndex, -1);
  }
  EXPECT_EQ(d.pages[0].outputSize, entry0);
  EXPECT_EQ(d.pages[1].outputSize, entry1);
  EXPECT_LT(book_spread::polylineDistance(d.pages[0].edges[1], physical0), 3.0);
}

TEST(BookPipelinePreflight, RefusesOtherImagesAndPassesPagesWithoutMovedInnerEdges) {
  BookPipeline pipeline(PipelineConfig{});
  DetectionResult d = preparedSpread();
  std::string reason = "stale";
  cv::Mat wide;
  creasedSpread().image.convertTo(wide, CV_16UC3);
  EXPECT_FALSE(pipeline.preflightAutomaticGutter(wide, d, reason));
  EXPECT_EQ(reason, "Automatic gutter preflight requires the original BGR8 image.");

  for (auto& p : d.pages) {
    if (p.analysisInnerEdgeIndex >= 0) p.edges[static_cast<size_t>(p.analysisInnerEdgeIndex)] = p.analysisInnerEdge;
    p.analysisInnerEdge.clear();
    p.analysisInnerEdgeIndex = -1;
  }
  const DetectionResult before = d;
  EXPECT_TRUE(pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason));
  EXPECT_TRUE(reason.empty());
  EXPECT_EQ(d.message, before.message);
  EXPECT_EQ(d.pages[0].outputSize, before.pages[0].outputSize);
}

TEST(BookPipelinePreflight, ProcessRunsItOnItsOwnDetection) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, "page"); };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  const ProcessResult r = pipeline.process(creasedSpread().image, Layout::Automatic, nullptr);
  ASSERT_TRUE(r.success) << r.message;
  EXPECT_NE(r.detection.message.find(" Page 1 automatic gutter neural preflight accepted."), std::string::npos)
      << r.detection.message;
  int preflights = 0;
  for (const DewarpCall& c : stages.log->snapshot()) preflights += isPreflight(c) ? 1 : 0;
  EXPECT_EQ(preflights, 2);
  EXPECT_GT(r.geometryMs, 0.0);
}

}  // namespace

namespace {

using namespace varnel::bookscan;
using namespace pipeline_fixture;

// Captures std::clog for its lifetime.
struct ClogCapture {
  std::ostringstream text;
  std::streambuf* saved = std::clog.rdbuf(text.rdbuf());
  ~ClogCapture() { std::clog.rdbuf(saved); }
};

TEST(BookPipelinePreflight, ProfileLinesOnlyWhileTheVariableIsSet) {
  RecordingStages stages;
  stages.log->answer = [](const DewarpCall& call, int) { return modelPage(call.page, "preflight page"); };
  ScopedPipelineStages seam(stages.table());
  BookPipeline pipeline(PipelineConfig{});
  std::string reason;
  {
    ::unsetenv("VARNEL_BOOKSCAN_PROFILE");
    ClogCapture capture;
    DetectionResult d = detectedSpread();
    ASSERT_TRUE(pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason)) << reason;
    EXPECT_EQ(capture.text.str(), "");
  }
  ::setenv("VARNEL_BOOKSCAN_PROFILE", "1", 1);
  ClogCapture capture;
  DetectionResult d = detectedSpread();
  const bool accepted = pipeline.preflightAutomaticGutter(creasedSpread().image, d, reason);
  ::unsetenv("VARNEL_BOOKSCAN_PROFILE");
  ASSERT_TRUE(accepted) << reason;
  EXPECT_EQ(capture.text.str(),
            "BOOKSCAN_PREFLIGHT page=0 attempt=0 boundary_ms=0 analysis_ms=0 inference_ms=5 refinement_ms=0 "
            "sampling_ms=0 message=preflight page\n"
            "BOOKSCAN_PREFLIGHT page=1 attempt=0 boundary_ms=0 analysis_ms=0 inference_ms=5 refinement_ms=0 "
            "sampling_ms=0 message=preflight page\n");
}

}  // namespace
