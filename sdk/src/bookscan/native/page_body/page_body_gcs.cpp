// Stage "gcs-surface": the page's camera map from the GCS surface model,
// anchored on the physical page of a picture spread and, around pictures,
// optionally replaced by a bounded UVDoc candidate.

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/gcs/gcs_fit.h"
#include "bookscan/native/page_body/illustration_edge_field.h"
#include "bookscan/native/page_body/page_stages.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/control/pipeline_stages.h"
#include "bookscan/control/processing.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"

namespace varnel::bookscan::native_spread {

namespace {

BookPageSurface pageSurface(const std::array<std::vector<cv::Point2f>, 4>& edges, const cv::Mat& support) {
  BookPageSurface surface;
  surface.edges = edges;
  surface.support = support;
  return surface;
}

}  // namespace

void PageBody::gcsSurface() {
  if (index_ >= run_.prepared.size()) throw std::runtime_error("No prepared page " + std::to_string(page_));
  const Clock::time_point gcsStart = Clock::now();
  PreparedPage& prepared = run_.prepared[index_];
  analysis_ = std::move(prepared.image);
  support_ = std::move(prepared.support);
  edges_ = std::move(prepared.edges);
  analysisToSource_ = prepared.analysisToSource;
  outputSize_ = prepared.outputSize;
  inkLossFraction_ = prepared.sourceInkLossFraction;
  cv::FileStorage gcs("gcs.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);

  if (!run_.pictureMask.empty()) {
    cv::Mat onPage;
    cv::bitwise_and(run_.pictureMask, support_, onPage);
    cv::warpPerspective(onPage, pagePictures_, cv::Mat(analysisToSource_), analysis_.size(),
                        cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
    if (cv::countNonZero(pagePictures_) == 0) pagePictures_.release();
  }
  hasPictures_ = !pagePictures_.empty();
  pictureSpread_ = hasPictures_ || run_.picturesTouchPages;

  try {
    currentMap_ = native_gcs::predictGcsMap(analysis_, outputSize_, gcs, pagePictures_);
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& error) {
    // On a picture spread the physical page takes over; elsewhere the GCS
    // map is the only geometry there is.
    if (!pictureSpread_) throw;
    currentMap_.release();
    report_.text("gcs_candidate_error", error.what());
  }
  timings_.lap("gcs_predict");
  analysis_.release();
  if (!folder_.empty()) writeJson(folder_ / "gcs.json", gcs);
  if (!currentMap_.empty()) analysisMapToSource(currentMap_, analysisToSource_);

  if (pictureSpread_) {
    anchorOnPhysicalPage();
    if (hasPictures_) uvdocCandidate();
    cv::FileStorage& fs = report_.fs();
    fs << "illustration_uvdoc_applied" << (uvdocApplied_ ? 1 : 0);
    fs << "illustration_uvdoc_weight" << uvdocWeight_;
    fs << "mixed_gcs_weight" << gcsWeight_;
    fs << "mixed_picture_coverage" << mixedAudit_.pictureCoverage;
    fs << "mixed_paper_coverage" << mixedAudit_.paperCoverage;
    fs << "mixed_min_scale" << mixedAudit_.minScale;
    fs << "mixed_max_scale" << mixedAudit_.maxScale;
  }

  auditMap(currentMap_);
  rasters_ = render(run_.image, support_, currentMap_);
  if (intermediate()) {
    saveMap(folder_ / "gcs-map.f32", currentMap_);
    const std::filesystem::path gcsFolder = folder_ / "gcs";
    std::filesystem::create_directories(gcsFolder);
    saveRasters(gcsFolder, rasters_);
    saveImage(gcsFolder / "reading-native.png", makeReadingGray(rasters_.gray, rasters_.coverage));
  }
  rasters_.page.release();
  timings_.lap("gcs_project_and_sample");
  report_.fs() << "gcs_seconds" << secondsSince(gcsStart);
}

void PageBody::anchorOnPhysicalPage() {
  const BookPageSurface surface = pageSurface(edges_, support_);
  const cv::Size imageSize = run_.image.size();
  physicalMap_ = physicalCameraMap(surface, imageSize, outputSize_);
  mixedAudit_ = auditMixedPageMap(physicalMap_, physicalMap_, support_, run_.pictureMask);
  if (!mixedAudit_.accepted) throw std::runtime_error("Invalid illustrated physical surface: " + mixedAudit_.reason);
  cv::Mat chosen = physicalMap_;
  gcsWeight_ = 0.0;
  if (!currentMap_.empty()) {
    try {
      cv::Mat small = resizeCameraMap(currentMap_, cv::Size(65, 97));
      const float sx = 2.0f / static_cast<float>(imageSize.width - 1);
      const float sy = 2.0f / static_cast<float>(imageSize.height - 1);
      small.forEach<cv::Vec2f>([&](cv::Vec2f& p, const int*) { p = cv::Vec2f(p[0] * sx - 1.0f, p[1] * sy - 1.0f); });
      const BoundaryGridResult grid = constrainPageGrid(small, cv::Matx33d::eye(), imageSize, surface);
      const cv::Mat full = sourceCameraGrid(grid.grid, imageSize, outputSize_);
      for (const double w : {1.0, 0.5, 0.25}) {
        cv::Mat candidate = physicalMap_ + w * (full - physicalMap_);
        const MixedPageAudit audit = auditMixedPageMap(candidate, physicalMap_, support_, run_.pictureMask);
        if (audit.accepted) {
          chosen = candidate;
          mixedAudit_ = audit;
          gcsWeight_ = w;
          break;
        }
      }
    } catch (const ProcessingStopped&) {
      throw;
    } catch (const std::exception& error) {
      report_.text("gcs_anchor_error", error.what());
    }
  }
  currentMap_ = chosen;
}

void PageBody::uvdocCandidate() {
  try {
    const int W = outputSize_.width;
    const int H = outputSize_.height;
    const double s = std::min(1.0, 1280.0 / std::max(W, H));
    const cv::Size preview(std::max(2, static_cast<int>(std::lround(W * s))),
                           std::max(2, static_cast<int>(std::lround(H * s))));
    const cv::Mat baseSmall = resizeCameraMap(currentMap_, preview);
    PageRasters baseline = render(run_.image, support_, baseSmall);
    const cv::Mat basePicture = remapMask(run_.pictureMask, baseSmall);
    const IllustrationGeometryQuality baseQuality = measureIllustrationGeometry(baseline.page, basePicture);
    report_.fs() << "illustration_baseline_score" << baseQuality.score;
    report_.fs() << "illustration_baseline_edges" << baseQuality.edges;
    if (!baseQuality.valid) {
      report_.text("illustration_candidate_skipped", baseQuality.reason);
      return;
    }

    UvDocConfig config;
    config.modelPath = (run_.modelDirectory / "uvdoc_grid.onnx").string();
    config.threads = 2;
    config.pixelBudget = 12000000;
    config.tile = 128;
    config.textRefinement = false;
    config.outputSizeLimit = 960;
    config.fullRefinement = false;
    config.requireDeclaredContract = false;
    const PageGeometry& geometry = run_.result.detection.pages.at(index_);
    DewarpResult uvdoc;
    {
      std::unique_ptr<PageDewarper> dewarper = pipelineStages().makeDewarper(config);
      uvdoc = dewarper->process(run_.image, geometry);
    }
    if (!uvdoc.ok || !uvdoc.usedModel || uvdoc.contentRisk) {
      throw std::runtime_error("UVDoc illustration candidate unavailable: " + uvdoc.message);
    }
    const cv::Mat uvdocMap = uvdocSourceCameraMap(uvdoc, geometry, outputSize_);
    uvdoc = DewarpResult();
    outputPictureMask_ = outputPictures(currentMap_);

    report_.openList("illustration_candidate_attempts");
    for (const double w : {1.0, 0.75, 0.5, 0.25}) {
      processingCheckpoint();
      cv::Mat candidate = boundedIllustrationMap(currentMap_, uvdocMap, outputPictureMask_, w);
      const MixedPageAudit audit = auditMixedPageMap(candidate, physicalMap_, support_, run_.pictureMask);
      bool accepted = false;
      double score = -1.0;
      std::string reason = audit.reason;
      if (audit.accepted) {
        try {
          auditMap(candidate);
          const cv::Mat small = resizeCameraMap(candidate, preview);
          const PageRasters rendered = render(run_.image, support_, small);
          const cv::Mat picture = remapMask(run_.pictureMask, small);
          const IllustrationGeometryQuality quality = measureIllustrationGeometry(rendered.page, picture);
          score = quality.score;
          accepted = preferIllustrationGeometry(baseQuality, quality, reason);
          if (accepted && !illustrationTextEvidenceSafe(baseline.page, basePicture, rendered.page, picture)) {
            accepted = false;
            reason = "surrounding text evidence regressed";
          }
        } catch (const ProcessingStopped&) {
          throw;
        } catch (const std::exception& error) {
          // The verdict stands as far as it got: a failed measurement or
          // preference test leaves the attempt rejected.
          reason = error.what();
        }
      }
      report_.openMap();
      cv::FileStorage& fs = report_.fs();
      fs << "strength" << w << "accepted" << (accepted ? 1 : 0) << "score" << score;
      report_.text("reason", reason);
      fs << "min_scale" << audit.minScale << "max_scale" << audit.maxScale;
      report_.close();
      if (accepted) {
        currentMap_ = candidate;
        mixedAudit_ = audit;
        gcsWeight_ *= 1.0 - w;
        uvdocApplied_ = true;
        uvdocWeight_ = w;
        break;
      }
    }
    report_.close();
  } catch (const ProcessingStopped&) {
    throw;
  } catch (const std::exception& error) {
    report_.closeAll();
    report_.text("illustration_candidate_error", error.what());
  }
}

}  // namespace varnel::bookscan::native_spread
