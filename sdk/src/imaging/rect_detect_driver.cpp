// Document rectangle detection: the classical detector proposes regions, the
// corner model examines each one (and the whole image when needed), and the
// classical answer stands whenever the model is missing or fails.

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "common/log.h"
#include "imaging/detection_records.h"
#include "imaging/docaligner.h"
#include "imaging/image_processor.h"
#include "imaging/rect_detector.h"

namespace folica {

namespace {

constexpr const char* kTag = "DocAligner";
constexpr int kMaxCandidates = 64;

struct DetectionOwner {
  folica_detection_result* result = nullptr;
  ~DetectionOwner() { freeDetectionResult(result); }
};

int countOf(const folica_detection_result* r) { return r ? r->count : 0; }

double quadArea(const cv::Point2f* c) { return doc_aligner::polygonArea(c, 4); }

struct Labels {
  const char* whole;
  const char* roi;
  const char* recovery;
  const char* summary;
};

class Run {
 public:
  Run(int width, int height, int& modelCalls) : width_(width), height_(height), modelCalls(modelCalls) {}

  // Logs a pass and keeps its quad unless it duplicates a kept one. Returns
  // whether the pass was accepted.
  bool accept(const doc_aligner::QuadResult& r, const char* label, int index) {
    folica_log_emit(FOLICA_LOG_INFO, kTag,
                    "mode=%s roi_index=%d model_inferred=%d model_accepted=%d legacy_fallback=0 model_calls=%d "
                    "context_retries=%d edge_refined=%d missing_channels=%u source=%dx%d inference_ms=%.3f "
                    "postprocess_ms=%.3f peaks=%.6f,%.6f,%.6f,%.6f model_path=%s reason=%s",
                    label, index, r.model_inferred ? 1 : 0, r.model_accepted ? 1 : 0, r.model_calls, r.context_retries,
                    r.edge_refined ? 1 : 0, r.missing_channels, width_, height_, r.inference_ms, r.postprocess_ms,
                    r.peaks[0], r.peaks[1], r.peaks[2], r.peaks[3], r.model_path.c_str(), r.reason.c_str());
    modelCalls += r.model_calls;
    if (r.runtime_failed) throw std::runtime_error("CPU-model-runtime-failed:" + r.reason);
    if (!r.model_accepted) {
      ++rejected;
      return false;
    }
    const double area = quadArea(r.corners);
    for (const auto& k : kept) {
      const double inter = doc_aligner::convexIntersectionArea(k.corners, 4, r.corners, 4);
      if (inter / std::max(std::min(quadArea(k.corners), area), 1.0) > 0.8) {
        ++duplicates;
        return true;
      }
    }
    kept.push_back(r);
    return true;
  }

  int width_, height_;
  std::vector<doc_aligner::QuadResult> kept;
  int& modelCalls;  // outlives the run: the fallback line reports it
  int rejected = 0;
  int duplicates = 0;
};

// The pixels as 3-channel BGR; shares them when they already are.
cv::Mat workingImage(const folica_image& image) {
  const int channels = image.channels == 1 ? 1 : image.channels == 3 ? 3 : 4;
  const size_t step = image.stride > 0 ? static_cast<size_t>(image.stride) : static_cast<size_t>(image.width) * channels;
  cv::Mat view(image.height, image.width, CV_8UC(channels), image.data, step);
  if (channels == 3) return view;
  cv::Mat bgr;
  cv::cvtColor(view, bgr, channels == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_GRAY2BGR);
  return bgr;
}

}  // namespace

folica_detection_result* ImageProcessor::detectRects(folica_image* image, const folica_rect_detect_config* config) {
  if (!image || !config || !image->data) return nullptr;
  const bool single = config->max_results == 1;
  const Labels labels = single ? Labels{"single", "single_roi", "single_recovery", "single_summary"}
                               : Labels{"", "multi_roi", "multi_recovery", "multi"};
  int modelCalls = 0;
  try {
    std::string reason;
    if (!doc_aligner::available(reason)) {
      folica_detection_result* classical = legacyDetectRects(image, config, false);
      const int n = countOf(classical);
      folica_log_emit(FOLICA_LOG_INFO, kTag,
                      "mode=%s legacy_candidates=%d ROI_model_calls=0 model_inferred=0 model_accepted=0 "
                      "accepted_count=0 rejected_count=0 duplicate_count=0 fallback_count=%d legacy_fallback=1 "
                      "result_count=%d reason=%s",
                      labels.summary, n, n, n, reason.c_str());
      return classical;
    }

    const cv::Mat work = workingImage(*image);
    folica_rect_detect_config proposalConfig = *config;
    proposalConfig.max_results = kMaxCandidates;
    proposalConfig.refine_edges = 0;
    DetectionOwner candidates{legacyDetectRects(image, &proposalConfig, true)};
    const int candidateCount = countOf(candidates.result);

    Run run(image->width, image->height, modelCalls);

    if (single && candidateCount < 2) {
      run.accept(doc_aligner::detect(work, *config), labels.whole, -1);
    }
    double largestUnaccepted = 0;
    if (candidateCount > 0 && run.kept.empty()) {
      for (int i = 0; i < candidateCount; ++i) {
        const folica_detected_rect& candidate = candidates.result->rects[i];
        const bool ok = run.accept(doc_aligner::refine(work, candidate, *config), labels.roi, i);
          if (!ok) {
          cv::Point2f p[4];
          const int n = std::clamp(candidate.corner_count, 0, 4);
          for (int k = 0; k < n; ++k) p[k] = {candidate.corners[k].x, candidate.corners[k].y};
          largestUnaccepted = std::max(largestUnaccepted, doc_aligner::polygonArea(p, n));
        }
      }
    }

    bool recover;
    if (!run.kept.empty()) {
      double largestKept = 0;
      for (const auto& k : run.kept) largestKept = std::max(largestKept, quadArea(k.corners));
      recover = largestUnaccepted > std::max(1.5 * largestKept, 0.2 * work.cols * work.rows);
    } else {
      recover = !single || candidateCount >= 2;
    }
    if (recover) {
      run.accept(doc_aligner::detect(work, *config), labels.recovery, -1);
    }

    if (single && run.kept.size() >= 2)
      std::stable_sort(run.kept.begin(), run.kept.end(), [](const auto& a, const auto& b) {
        return quadArea(a.corners) > quadArea(b.corners);
      });

    const int n = std::min(std::clamp(config->max_results, 0, kMaxCandidates), static_cast<int>(run.kept.size()));
    std::vector<folica_detected_rect> rects;
    for (int i = 0; i < n; ++i) {
      folica_detected_rect r{};
      for (int k = 0; k < 4; ++k) r.corners[k] = {run.kept[i].corners[k].x, run.kept[i].corners[k].y};
      r.corner_count = 4;
      r.angle = quadAngle(r.corners);
      rects.push_back(r);
    }
    folica_detection_result* result = newDetectionResult(rects);
    folica_log_emit(FOLICA_LOG_INFO, kTag,
                    "mode=%s legacy_candidates=%d proposal_mode=independent_instances ROI_model_calls=%d "
                    "model_inferred=%d model_accepted=%d accepted_count=%d rejected_count=%d duplicate_count=%d "
                    "fallback_count=0 legacy_fallback=0 result_count=%d native_multi_model=0 source=%dx%d",
                    labels.summary, candidateCount, run.modelCalls, run.modelCalls > 0 ? 1 : 0, n > 0 ? 1 : 0, n,
                    run.rejected, run.duplicates, n, image->width, image->height);
    return result;
  } catch (const std::exception& failure) {
    try {
      folica_detection_result* classical = legacyDetectRects(image, config, false);
      const int n = countOf(classical);
      folica_log_emit(FOLICA_LOG_WARNING, kTag,
                      "mode=%s legacy_candidates=%d ROI_model_calls=%d model_inferred=%d model_accepted=0 "
                      "accepted_count=0 rejected_count=0 duplicate_count=0 fallback_count=%d legacy_fallback=1 "
                      "result_count=%d reason=backend-exception:%s",
                      labels.summary, n, modelCalls, modelCalls > 0 ? 1 : 0, n, n, failure.what());
      return classical;
    } catch (const std::exception& again) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag,
                      "mode=%s legacy_candidates=0 ROI_model_calls=%d model_inferred=%d model_accepted=0 "
                      "accepted_count=0 rejected_count=0 duplicate_count=0 fallback_count=0 legacy_fallback=1 "
                      "result_count=0 reason=legacy-detector-failed:%s",
                      labels.summary, modelCalls, modelCalls > 0 ? 1 : 0, again.what());
      return nullptr;
    }
  }
}

}  // namespace folica
