// BookPipeline: construction, detection with geometry preparation, the
// automatic gutter preflight and page processing.

#include "varnel/bookscan/book_pipeline.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "bookscan/cleanup/desk_strips.h"
#include "bookscan/control/line_segments.h"
#include "bookscan/detection/book_detector.h"
#include "bookscan/detection/classical_detection.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/control/frame_bars.h"
#include "bookscan/surface/gutter_preflight_cache.h"
#include "bookscan/surface/page_surface.h"
#include "bookscan/text/page_memo.h"
#include "bookscan/control/pipeline_stages.h"
#include "bookscan/control/processing.h"
#include "imaging/large_images.h"

namespace varnel::bookscan {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string modelPath(const std::string& directory, const char* file) {
  if (directory.empty()) return {};
  return (std::filesystem::path(directory) / file).string();
}

// Hands its argument back so that Impl can test the limits inside its initialiser list, before the
// detector is built from them. Throwing there means no pipeline exists with limits out of range:
// 64 threads pass, 65 are refused.
const PipelineConfig& checked(const PipelineConfig& c) {
  if (c.threads < 1 || c.threads > 64 || c.analysisSize < 64 || c.analysisSize > 4096 || c.pixelBudget < 4 ||
      c.pixelBudget > 100000000 || c.outputSizeLimit < 0 || c.outputSizeLimit > 32766) {
    throw std::invalid_argument("Invalid book pipeline resource limits");
  }
  return c;
}

DetectorConfig detectorConfig(const PipelineConfig& c) {
  DetectorConfig d;
  d.analysisMaxSide = c.analysisSize;
  d.modelPath = modelPath(c.modelDirectory, "detector.onnx");
  d.threads = c.threads;
  d.experimental = c.experimentalPartition;
  return d;
}

// Both dewarpers use the same model and threads. The preflight one gets an output limit of 960,
// whatever limit the caller set, and skips the full refinement, because its picture is thrown away
// and only the verdict and the conflict segments are used.
UvDocConfig dewarperConfig(const PipelineConfig& c, bool preflight) {
  UvDocConfig u;
  u.modelPath = modelPath(c.modelDirectory, "uvdoc_grid.onnx");
  u.threads = c.threads;
  u.pixelBudget = c.pixelBudget;
  u.tile = 128;
  u.textRefinement = c.glyphWarmup;
  u.outputSizeLimit = preflight ? 960 : c.outputSizeLimit;
  u.fullRefinement = !preflight;
  u.requireDeclaredContract = false;
  return u;
}

bool preflightAccepted(const DewarpResult& r) {
  return r.ok && r.usedModel && !r.contentRisk && !r.image.empty() && !r.coverage.empty();
}

// Puts the edge kept in analysisInnerEdge back into its slot in edges, then clears the record. An
// empty analysisInnerEdge tells the preflight that the page has no automatic edge to test. The
// index becomes -1, so a second call finds no slot and leaves edges alone.
void revertInnerEdge(PageGeometry& page) {
  if (page.analysisInnerEdgeIndex >= 0 && page.analysisInnerEdgeIndex < 4) {
    page.edges[static_cast<size_t>(page.analysisInnerEdgeIndex)] = page.analysisInnerEdge;
  }
  page.analysisInnerEdge.clear();
  page.analysisInnerEdgeIndex = -1;
  page.creaseMask.release();
}

void preflightProfile(size_t page, int attempt, const DewarpResult& r) {
  if (!bookscanProfileEnabled()) return;
  std::ostringstream line;
  line << "BOOKSCAN_PREFLIGHT page=" << page << " attempt=" << attempt << " boundary_ms=" << r.boundaryMs
       << " analysis_ms=" << r.analysisMs << " inference_ms=" << r.inferenceMs
       << " refinement_ms=" << r.refinementMs << " sampling_ms=" << r.samplingMs << " message=" << r.message;
  bookscanProfileLine(line.str());
}

DewarpResult photographPage(const cv::Mat& image, const std::string& message) {
  DewarpResult page;
  page.image = image.clone();
  page.coverage = cv::Mat(image.size(), CV_32F, cv::Scalar(1.0));
  page.message = message;
  return page;
}

// One page from the dewarper, or where the dewarper gives none (no model, a
// refused grid) flattened by the page's own geometry and text. A page the
// dewarper refused for its content is not flattened again: the capture fails
// with it.
struct PageRun {
  DewarpResult page;
  bool fellBack = false;
  bool plainCrop = false;
};

PageRun runPage(PageDewarper& dewarper, const cv::Mat& image, const PageGeometry& geometry, const UvDocConfig& uvdoc) {
  PageRun run;
  run.page = dewarper.process(image, geometry);
  processingCheckpoint();
  if (run.page.ok && !run.page.image.empty()) return run;
  run.fellBack = true;
  if (run.page.contentRisk) return run;
  // Taken before the flattened page replaces the whole result, so that the dewarper's message and
  // inference time are carried over.
  const std::string noted = run.page.message;
  const double inferenceMs = run.page.inferenceMs;
  run.page = flattenPageSurface(image, geometry, uvdoc);
  run.page.inferenceMs = inferenceMs;
  run.page.usedModel = false;
  // Tested before the dewarper's message goes in front, since rfind with position 0 matches at the
  // start of the text only.
  run.plainCrop = run.page.message.rfind(kPlainPerspectivePage, 0) == 0;
  run.page.message = noted + " | " + run.page.message;
  return run;
}

// Waits for a task future on every way out of a scope.
struct TaskJoin {
  // Held by reference, so the join can be set up before the task is assigned. A future never
  // started, or already read with get, is not valid and is skipped. wait leaves a task's exception
  // in the future, where get would throw it out of the destructor.
  std::future<void>& task;
  ~TaskJoin() {
    if (task.valid()) task.wait();
  }
};

}  // namespace

struct BookPipeline::Impl {
  explicit Impl(const PipelineConfig& c) : config(checked(c)), detector(detectorConfig(config)) {
    folica::useHugePagesForLargeImages();
    folica::returnLargeBuffersOnRelease();
  }
  ~Impl() {
    preflightDewarper.reset();
    pageDewarper.reset();
  }

  PipelineConfig config;
  BookDetector detector;
  std::unique_ptr<PageDewarper> pageDewarper;
  std::unique_ptr<PageDewarper> preflightDewarper;
};

BookPipeline::BookPipeline(const PipelineConfig& config) : impl_(std::make_unique<Impl>(config)) {}

BookPipeline::~BookPipeline() = default;

// Where bars are found, the geometry is detected and prepared on the cropped picture, then moved
// into the whole frame: with a left bar of 100 columns, a corner at x = 20 ends at x = 120.
DetectionResult BookPipeline::detect(const cv::Mat& image, Layout layout) {
  const auto start = Clock::now();
  const cv::Rect inner = pictureWithinBars(image);
  DetectionResult detection;
  if (inner.size() == image.size()) {
    detection = prepared(image, impl_->detector.detect(image, layout));
  } else {
    const cv::Mat picture = image(inner).clone();
    detection = prepared(picture, impl_->detector.detect(picture, layout));
    detectionInFrame(detection, inner, image.size());
  }
  detection.elapsedMs = msSince(start);
  return detection;
}

// A failure here does not refuse the detection: the outline is kept and marked for review and
// boundary risk, with the cause in its message. processOnce prepares the geometry again and is
// strict about it. A detection that is not ok passes through untouched.
DetectionResult BookPipeline::prepared(const cv::Mat& image, DetectionResult detection) {
  if (detection.ok) {
    // The repeated gutter and ink audits of one preparation share one ink map.
    GutterInkReuseScope inkScope(image);
    SourceRepairScope allow(true);
    std::string reason;
    if (preparePageGeometry(image, detection, reason)) {
      // The sizes are worked out on a copy, which replaces the detection only once the call has
      // finished; an exception part of the way through leaves the prepared geometry as it was.
      DetectionResult copy = detection;
      try {
        normalizePageSamplingSizes(image, copy, impl_->config.pixelBudget, false);
        detection = std::move(copy);
      } catch (const std::exception& e) {
        detection.needsReview = true;
        detection.boundaryRisk = true;
        detection.message += std::string(" Physical sampling proportion requires review: ") + e.what();
      }
    } else {
      detection.needsReview = true;
      detection.boundaryRisk = true;
      detection.message += " Physical boundary initialization requires review: " + reason;
    }
  }
  return detection;
}

// Tries each automatically placed inner edge of a spread with the reduced dewarper, keeps it where
// the model accepts the page and otherwise puts the original edge back. Giving up an edge still
// returns true, with the review flags set; false means that the image or the geometry could not be
// used. After a full run that succeeds, reason holds the notes and not an error.
bool BookPipeline::preflightAutomaticGutter(const cv::Mat& image, DetectionResult& detection,
                                            std::string& reason) {
  reason.clear();
  if (image.empty() || image.type() != CV_8UC3 || !validateGeometry(detection, image.size(), reason)) {
    if (reason.empty()) reason = "Automatic gutter preflight requires the original BGR8 image.";
    return false;
  }
  auto& pages = detection.pages;
  if (pages.size() != 2 || (pages[0].analysisInnerEdge.empty() && pages[1].analysisInnerEdge.empty())) return true;

  const auto start = Clock::now();
  // Kept because the next call may rewrite the output sizes for the trial; they go back if neither
  // automatic edge survives.
  const std::array<cv::Size, 2> entrySizes{pages[0].outputSize, pages[1].outputSize};
  normalizePageSamplingSizes(image, detection, impl_->config.pixelBudget, true);
  PipelineStages& stages = pipelineStages();
  const UvDocConfig config = dewarperConfig(impl_->config, true);
  if (!impl_->preflightDewarper) impl_->preflightDewarper = stages.makeDewarper(config);
  PageDewarper& dewarper = *impl_->preflightDewarper;

  // Each holds the geometry with which its page was accepted. matches() later tells whether that
  // verdict still applies, as preparing the detection works on both pages and may move one already
  // settled.
  std::array<GutterPreflightCache, 2> caches;
  std::string notes;
  PageGeometry speculativePage;
  GutterPreflightCache speculativeCache;
  DewarpResult speculativeResult;
  std::future<void> speculative;
  // Declared after everything the task writes to, so it is destroyed first: on a return or an
  // exception the task has ended before the page and result it refers to go.
  TaskJoin join{speculative};

  for (size_t i = 0; i < 2; ++i) {
    if (pages[i].analysisInnerEdge.empty()) continue;
    std::string failure;
    bool accepted = false;
    // A refused page gets another attempt only if the result names conflict segments and
    // reduceGutterConflictSegments reports a reduction. Refused twice and then accepted, it leaves
    // the loop with attempt = 2; after 12 refusals it goes back to its original edge.
    for (int attempt = 0; attempt < 12; ++attempt) {
      processingCheckpoint();
      std::string prepared;
      if (!preparePageGeometry(image, detection, prepared)) {
        failure = prepared;
        break;
      }
      // Page 2's first attempt is started ahead as a task while page 1 is tried here. It needs its
      // own dewarper and a deep copy, since this loop goes on changing the pages. A further copy
      // stays in speculativeCache to be compared later.
      if (i == 0 && attempt == 0 && !pages[1].analysisInnerEdge.empty()) {
        speculativePage = deepCopyPage(pages[1]);
        speculativeCache.page = deepCopyPage(pages[1]);
        auto make = stages.makeDewarper;
        speculative = stages.startPageTask(nullptr, GutterInkReuseScope::bind(
            [make, config, &image, &speculativePage, &speculativeResult] {
              auto own = make(config);
              speculativeResult = own->process(image, speculativePage);
            }));
      }
      DewarpResult result;
      if (i == 1 && attempt == 0 && speculative.valid()) {
        // get rethrows whatever the task threw. The result counts only if page 2 still has the
        // geometry it was started with; page 1's attempts may have changed it, and then page 2 is
        // run again here.
        speculative.get();
        processingCheckpoint();
        result = speculativeCache.matches(pages[1]) ? std::move(speculativeResult)
                                                    : dewarper.process(image, pages[1]);
      } else {
        result = dewarper.process(image, pages[i]);
      }
      preflightProfile(i, attempt, result);
      if (preflightAccepted(result)) {
        caches[i].page = deepCopyPage(pages[i]);
        notes += " Page " + std::to_string(i + 1) + " automatic gutter neural preflight accepted";
        if (attempt > 0) notes += " after preserving protected material segments";
        notes += ".";
        accepted = true;
        break;
      }
      failure = result.message;
      if (result.gutterConflictSegments.empty() ||
          !reduceGutterConflictSegments(pages[i], result.gutterConflictSegments)) {
        break;
      }
    }
    if (!accepted) {
      revertInnerEdge(pages[i]);
      detection.needsReview = true;
      detection.boundaryRisk = true;
      notes += " Page " + std::to_string(i + 1) + " automatic gutter retained original inner edge: " + failure + ".";
    }
  }

  // Preparing the pair once more can change a page after it was accepted, so a page that no longer
  // matches its cache is tried again. Putting an edge back alters the pair too, hence another
  // round: page 2 reverted in round 0 can leave page 1 to be retried in round 1. A round without a
  // revert ends the loop.
  for (int round = 0; round < 3; ++round) {
    processingCheckpoint();
    std::string prepared;
    if (!preparePageGeometry(image, detection, prepared)) {
      reason = prepared;
      return false;
    }
    bool reverted = false;
    for (size_t i = 0; i < 2; ++i) {
      if (pages[i].analysisInnerEdge.empty() || caches[i].matches(pages[i])) continue;
      const DewarpResult result = dewarper.process(image, pages[i]);
      if (preflightAccepted(result)) {
        caches[i].page = deepCopyPage(pages[i]);
        continue;
      }
      revertInnerEdge(pages[i]);
      detection.needsReview = true;
      detection.boundaryRisk = true;
      notes += " Final pair-evidence audit retained one original inner edge: " + result.message + ".";
      reverted = true;
    }
    if (!reverted) break;
  }

  if (pages[0].analysisInnerEdge.empty() && pages[1].analysisInnerEdge.empty()) {
    pages[0].outputSize = entrySizes[0];
    pages[1].outputSize = entrySizes[1];
  }
  std::string last;
  if (preparePageGeometry(image, detection, last) && validateGeometry(detection, image.size(), last)) {
    reason = notes;
    detection.message += notes;
    detection.elapsedMs += msSince(start);
    return true;
  }
  reason = "Automatic gutter final restoration failed: " + last;
  return false;
}

namespace {

bool stopRequested() {
  try {
    processingCheckpoint();
    return false;
  } catch (const ProcessingStopped&) {
    return true;
  }
}

}  // namespace

ProcessResult BookPipeline::process(const cv::Mat& image, Layout layout, const DetectionResult* geometry,
                                    std::optional<int> singlePageSide) {
  // The page is searched within the frame's black bars; a geometry the user
  // set is the user's, taken on the whole frame as it is.
  const cv::Rect inner = geometry == nullptr ? pictureWithinBars(image) : cv::Rect(0, 0, image.cols, image.rows);
  if (inner.size() == image.size()) return processPicture(image, layout, geometry, singlePageSide);
  // The geometry can be given as nullptr because a smaller inner rectangle arises only when the
  // caller set none.
  ProcessResult result = processPicture(image(inner).clone(), layout, nullptr, singlePageSide);
  processedInFrame(result, inner, image.size());
  result.detection.message += " The black bars around the picture were left out of the page search.";
  return result;
}

ProcessResult BookPipeline::processPicture(const cv::Mat& image, Layout layout, const DetectionResult* geometry,
                                           std::optional<int> singlePageSide) {
  const auto start = Clock::now();
  // The line detectors kept between the text stages' readings hold buffers
  // of a page's size, and the text stages' memos copies of the renders they
  // read; none serves the next capture, so they go when this one ends,
  // however it ends.
  struct ReleaseDetectors {
    ~ReleaseDetectors() {
      releaseLineSegmentDetectors();
      forgetPageMemos();
    }
  } releaseDetectors;
  ProcessResult first = processOnce(image, layout, geometry, geometry != nullptr, singlePageSide);
  // processOnce turns a stop into an ordinary failed result, so the stop has to be asked for again
  // here; otherwise a cancelled capture would go on to the paper search.
  if (geometry != nullptr || first.success || image.empty() || image.type() != CV_8UC3 || stopRequested())
    return first;
  // The detected edges failed (they cut print off, or left the photo), but a
  // readable page is still in view: its paper area is taken as the page and
  // flattened by its text, for the user to confirm.
  DetectionResult paper = impl_->detector.detectPaperArea(image, layout);
  if (!paper.ok) return first;
  paper = prepared(image, std::move(paper));
  // The paper area is passed as geometry but not as hand-set, so the partial-page check, the
  // gutter preflight and the border painting still apply to it.
  ProcessResult second = processOnce(image, layout, &paper, false, singlePageSide);
  if (!second.success) return first;
  second.detection.needsReview = true;
  second.detection.boundaryRisk = true;
  second.message = "The detected page edges cut off print or left the photo; the paper area of the photo was taken as "
                   "the page. " +
                   second.message;
  second.elapsedMs = msSince(start);
  return second;
}

// Runs one capture from detection to gutter cleaning. An unusable image returns without pages; a
// refused geometry returns the photograph through fallback; an exception inside the try block also
// ends in a result whose single page is the photograph. handSet marks the user's own geometry,
// which skips the partial-page check, the gutter preflight and the border painting.
ProcessResult BookPipeline::processOnce(const cv::Mat& image, Layout layout, const DetectionResult* geometry,
                                        bool handSet, std::optional<int> singlePageSide) {
  const auto start = Clock::now();
  ProcessResult result;
  result.detection.ok = false;
  result.detection.needsReview = true;
  if (image.empty() || image.type() != CV_8UC3 || image.cols > 32766 || image.rows > 32766) {
    result.message = "Expected a non-empty BGR8 image smaller than 32767 pixels per side.";
    return result;
  }
  const PipelineConfig& config = impl_->config;
  PipelineStages& stages = pipelineStages();
  // Lives outside the try block so that a page refused there can still give its timings and notes
  // to the failure result at the end.
  DewarpResult failurePage;
  // Moves the captured result out, so each call must be returned at once and result not touched
  // afterwards.
  const auto fallback = [&](std::string message) {
    result.message = std::move(message);
    result.usedFallback = true;
    result.pages.push_back(photographPage(image, result.message));
    result.elapsedMs = msSince(start);
    return std::move(result);
  };

  std::string failure;
  try {
    const std::unique_ptr<StageScope> scope = stages.openReuseScope(image);
    GutterInkReuseScope inkScope(image);
    // Page 2's stages reach the caller's callback through the relay; it goes
    // after the task has been joined.
    std::optional<StageRelay> relay;
    PageRun secondSlot;
    std::future<void> secondTask;
    std::future<void> warmup;
    // The joins are declared last and so run first on leaving the block: page 2's task has ended
    // before the slot and relay it uses are destroyed, and the warm-up does not outlive the
    // capture.
    TaskJoin joinSecond{secondTask};
    TaskJoin joinWarmup{warmup};

    processingStage("page-detection");
    result.detection = geometry != nullptr ? *geometry : detect(image, layout);
    // A reference, so review flags set further down reach the caller even when a later step
    // throws.
    DetectionResult& detection = result.detection;

    if (config.experimentalPartition && !config.automatic) {
      detection.needsReview = true;
      return fallback(
          "Experimental spine partition only provides review candidates. Original image preserved; no automatic "
          "crop or dewarping was applied.");
    }
    std::string reason;
    if (!validateGeometry(detection, image.size(), reason)) {
      detection.ok = false;
      return fallback(detection.message + " " + reason + " Original image preserved.");
    }
    if (!handSet && detection.partial) {
      detection.needsReview = true;
      detection.boundaryRisk = true;
      std::string note;
      if (config.automatic && visiblePageBorderIsBlank(image, detection, note)) {
        detection.message += " " + note;
      } else {
        // A readable page that runs off the frame still gives its visible
        // part, flattened by its text and marked for review.
        detection.message += " The page reaches the photo border; the visible region was processed. Confirm it "
                             "in the geometry editor. " + note;
      }
    }
    // The atlas serves glyph geometry, which refines a model grid only;
    // without the model its rendering would take the second core from
    // the first capture for nothing.
    const UvDocConfig uvdoc = dewarperConfig(config, false);
    std::error_code noModel;
    if (config.glyphWarmup && std::filesystem::is_regular_file(uvdoc.modelPath, noModel))
      warmup = processingAsync([warm = stages.warmGlyphAtlas] { warm(); });

    const auto geometryStart = Clock::now();
    // Unlike prepared(), which only flags the trouble, a failure at this point ends the attempt.
    if (!preparePageGeometry(image, detection, reason)) throw std::runtime_error(reason);
    normalizePageSamplingSizes(image, detection, config.pixelBudget, handSet);
    warnPhotoBorder(image.size(), detection);
    if (!handSet && !preflightAutomaticGutter(image, detection, reason)) {
      throw std::runtime_error(reason);
    }
    // Read after the preflight, because reverting an inner edge also drops that page's crease
    // mask.
    const cv::Mat crease = verifiedSamplingCreaseMask(image, detection);
    result.geometryMs = msSince(geometryStart);

    if (!impl_->pageDewarper) {
      const auto loadStart = Clock::now();
      impl_->pageDewarper = stages.makeDewarper(uvdoc);
      result.modelLoadMs = msSince(loadStart);
    }
    // A single-page capture saves one page of the spread: flattening the
    // facing page would take the second core from it for a page nobody
    // sees. The facing page is still given, as its plain crop, so the pages
    // keep their places.
    int facing = -1;
    if (singlePageSide && detection.pages.size() == 2) {
      const int kept = singlePageKept(detection, image.size(), *singlePageSide);
      // With page 0 kept, facing = 1 - 0 = 1 and the second page is only cropped. An answer other
      // than 0 or 1 leaves facing at -1, and both pages are flattened.
      if (kept == 0 || kept == 1) facing = 1 - kept;
    }
    if (detection.pages.size() == 2 && facing < 0) {
      // Page 2 is flattened whole on the second core, its fallback included:
      // without the model that fallback is all the work of a page.
      relay.emplace();
      // The task has its own dewarper and its own copy of the page geometry, because the loop
      // below works with the pipeline's dewarper and with detection meanwhile. image and
      // secondSlot are held by reference, and joinSecond makes sure the slot outlasts the task.
      secondTask = stages.startPageTask(
          &*relay, GutterInkReuseScope::bind([make = stages.makeDewarper, uvdoc, &image, page = detection.pages[1],
                                              &secondSlot] {
            auto own = make(uvdoc);
            const SharedHeightScope shared;
            secondSlot = runPage(*own, image, page, uvdoc);
          }));
    }

    // Holds one entry for each page in result.pages, in the same order, because cleanBookGutter
    // takes both lists; the facing page adds an empty one to keep them in step.
    std::vector<cv::Mat> exclusions;
    bool allModel = true;
    for (size_t i = 0; i < detection.pages.size(); ++i) {
      processingCheckpoint();
      if (static_cast<int>(i) == facing) {
        DewarpResult page = plainPerspectivePage(image, detection.pages[i], uvdoc);
        page.geometryNote = kFacingPageNotFlattened;
        exclusions.emplace_back();
        result.pages.push_back(std::move(page));
        continue;
      }
      PageRun run;
      if (i == 1 && secondTask.valid()) {
        relay->waitFor(secondTask);
        secondTask.get();
        run = std::move(secondSlot);
      } else {
        // The pages of a spread are saved at one height (see
        // normalizePageSamplingSizes).
        std::optional<SharedHeightScope> shared;
        if (detection.pages.size() == 2) shared.emplace();
        run = runPage(*impl_->pageDewarper, image, detection.pages[i], uvdoc);
      }
      processingCheckpoint();
      DewarpResult& page = run.page;
      if (run.fellBack) {
        result.usedFallback = true;
        // A page given unflattened needs the user's eye on its corners.
        if (run.plainCrop) detection.needsReview = true;
        if (!page.ok || page.image.empty() || page.contentRisk) {
          failurePage = std::move(page);
          throw std::runtime_error(failurePage.message);
        }
        allModel = false;
      }
      cv::Mat exclusion;
      stages.excludeVerifiedSamplingCrease(image, crease, detection.pages[i], page, &exclusion);
      exclusions.push_back(exclusion);
      // What was painted at the border, and how much of the page.
      const auto notePainted = [&page](const char* what, double share) {
        if (share > 0.0) page.geometryNote += cv::format("; %s painted as paper (%.1f%% of the page)", what, 100.0 * share);
      };
      if (!handSet) {
        // Whatever outline a page was read from, where its edge curls in
        // between the corners the flattened page keeps a strip of the desk
        // or the board.
        notePainted("desk strips along the page border",
                    paintDeskStrips(page, detection.method.rfind(kPaperAreaMethod, 0) == 0));
        // The pages of a spread meet at the gutter, the left page on its
        // right side.
        const GutterSide gutter = detection.pages.size() != 2 ? GutterSide::none
                                  : i == 0                     ? GutterSide::right
                                                               : GutterSide::left;
        paintBorderSeam(page, gutter);
        notePainted("the top sheet's edge before stacked pages", paintPageEdgeLine(page));
      }
      if (!page.message.empty()) {
        if (!result.message.empty()) result.message += " | ";
        result.message += page.message;
      }
      result.pages.push_back(std::move(page));
    }

    if (warmup.valid()) {
      try {
        warmup.get();
      } catch (const ProcessingStopped&) {
        // Has a handler ahead of the general one so that a stop ends the capture and does not pass
        // for a failed warm-up.
        throw;
      } catch (const std::exception&) {
        // The atlas is rebuilt on first real use; a failed warm-up costs nothing.
      }
    }

    result.success = !result.pages.empty();
    for (const DewarpResult& page : result.pages) {
      if (!page.ok || page.image.empty()) result.success = false;
    }
    if (result.success) stages.cleanBookGutter(result.pages, exclusions, image, detection);
    processingCheckpoint();

    // Replaces the joined page messages by one statement, and asks for review even though no page
    // fell back.
    if (allModel && result.success) {
      detection.needsReview = true;
      result.message =
          "CPU four-edge constrained UVDoc completed. Geometric validity does not guarantee content completeness.";
    }
    if (detection.needsReview) result.message += " Check detected page boundaries before archiving.";
    if (detection.boundaryRisk) {
      result.message += " Page boundary risk remains; review the physical edges and source-border completeness.";
    }
    result.elapsedMs = msSince(start);
    return result;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "Unknown book processing error";
  }
  // Exceptions from the block end here, a stop included, after both tasks have been joined. Pages
  // already finished are dropped and the photograph takes their place; result.detection stays as
  // far as it had got.
  result.success = false;
  result.usedFallback = true;
  result.message = "Book processing failed: " + failure + "; original image preserved.";
  result.pages.clear();
  // failurePage is blank unless a page was refused, and then that page's own note is kept. Its
  // grid goes, because the picture is now the unflattened photograph.
  if (failurePage.geometryNote.empty()) failurePage.geometryNote = failure;
  failurePage.grid.release();
  failurePage.image = image.clone();
  failurePage.coverage = cv::Mat(image.size(), CV_32F, cv::Scalar(1.0));
  failurePage.message = result.message;
  result.pages.push_back(std::move(failurePage));
  result.elapsedMs = msSince(start);
  return result;
}

}  // namespace varnel::bookscan
