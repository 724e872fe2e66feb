// Stage "text-geometry": the page's final camera map. A text page takes the
// rasterised text-row surface (with a physical retry for weak evidence and
// a blend with the fallback when it folds); a picture page keeps the map of
// the earlier stages, refined by a verified illustration edge field.

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/illustration_edge_field.h"
#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/page_body/page_stages.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/native/observations/surface_fit_v3.h"
#include "bookscan/native/observations/surface_rasterization.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan::native_spread {

namespace {

cv::FileStorage memoryDocument(const char* name) {
  return cv::FileStorage(name, cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON);
}

}  // namespace

bool retainsCroppedSupport(const cv::Mat& map, const cv::Mat& support) {
  if (support.empty() || map.rows < 1 || map.cols < 1) return false;
  // The longer side is limited to 768 and never enlarged: a 3072 x 2048 support gives s = 0.25 and
  // is tested at 768 x 512.
  const double s = std::min(1.0, 768.0 / std::max(support.rows, support.cols));
  cv::Mat small;
  cv::resize(support, small, cv::Size(), s, s, cv::INTER_NEAREST);
  cv::Mat eroded;
  // The erosion drops a one-pixel rim, so rounding at the paper's edge does not count as loss.
  // With OpenCV's default border value, pixels outside the image do not erode, so paper that
  // touches the image edge keeps its rim there.
  cv::erode(small, eroded, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
            cv::morphologyDefaultBorderValue());
  const int f = cv::countNonZero(eroded);
  if (f == 0) return false;

  std::vector<cv::Point> outline;
  const auto add = [&](int y, int x) {
    const cv::Vec2f p = map.at<cv::Vec2f>(y, x);
    outline.emplace_back(cvRound(p[0] * s), cvRound(p[1] * s));
  };
  const int R = map.rows;
  const int C = map.cols;
  // Walks the border once round without repeating a corner; a 3 x 4 map gives 4 + 2 + 3 + 1 = 10
  // points. The R > 1 and C > 1 guards stop a single row or column from being walked back over.
  for (int x = 0; x < C; ++x) add(0, x);
  for (int y = 1; y < R; ++y) add(y, C - 1);
  for (int x = C - 2; x >= 0 && R > 1; --x) add(R - 1, x);
  for (int y = R - 2; y >= 1 && C > 1; --y) add(y, 0);

  cv::Mat polygon = cv::Mat::zeros(eroded.size(), CV_8U);
  const std::vector<std::vector<cv::Point>> polygons{outline};
  cv::fillPoly(polygon, polygons, cv::Scalar(255), cv::LINE_8);
  cv::Mat both;
  cv::bitwise_and(polygon, eroded, both);
  return cv::countNonZero(both) >= 0.995 * f;
}

// Blends the folded map with the matching crop of the fallback and takes the first blend that
// neither folds nor loses paper. `map` and `weight` are written only on success; otherwise
// FoldedCameraMap goes to the caller. A fold in the cropped fallback itself also ends the repair,
// because its audit stands outside the try.
double repairFoldedSurface(cv::Mat& map, const cv::Mat& fallback, const cv::Mat& support,
                           const cv::FileStorage& surface, double& weight) {
  const std::vector<double> crop = readNumbers(surface["layout"]["chart_crop"]);
  if (crop.size() != 4) throw FoldedCameraMap();
  const double x0 = crop[0], y0 = crop[1], x1 = crop[2], y1 = crop[3];
  // The condition is written as a negation so that a NaN in the crop is rejected too. The size
  // test keeps the divisors below from being zero.
  if (!(x0 >= 0 && y0 >= 0 && x1 < fallback.cols && y1 < fallback.rows && x0 < x1 && y0 < y1) || map.cols < 2 ||
      map.rows < 2) {
    throw FoldedCameraMap();
  }
  // Takes a pixel of `map` to its place in the fallback, with the first and last columns exactly
  // on x0 and x1. For x0 = 10, x1 = 110 and 201 columns the step is 0.5, so column 200 lands on
  // 110.
  const cv::Matx23d toFallback((x1 - x0) / (map.cols - 1), 0.0, x0, 0.0, (y1 - y0) / (map.rows - 1), y0);
  cv::Mat cropped;
  cv::warpAffine(fallback, cropped, toFallback, map.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);
  // The limit is relative to the fallback's own minimum Jacobian: 0.8 there asks for at least 0.1
  // from a blend.
  const double threshold = 0.125 * auditMap(cropped);
  // Weights fall from the largest, so the result keeps as much of the text surface as the checks
  // allow. The last, 0.0, is the cropped fallback alone.
  for (const double alpha : {0.875, 0.75, 0.5, 0.25, 0.0}) {
    processingCheckpoint();
    cv::Mat blend;
    cv::addWeighted(map, alpha, cropped, 1.0 - alpha, 0.0, blend);
    double jacobian = 0.0;
    try {
      jacobian = auditMap(blend);
    } catch (const FoldedCameraMap&) {
      continue;
    }
    if (jacobian >= threshold && retainsCroppedSupport(blend, support)) {
      map = blend;
      weight = alpha;
      return jacobian;
    }
  }
  throw FoldedCameraMap();
}

// Reads rasters_ and currentMap_, so both must describe the same sampling of the page when this is
// called; physicalRetry replaces both before it calls again.
cv::FileStorage PageBody::solveTextSurface(bool retry) {
  native_observation::Observations observations =
      native_observation::observeSurface(rasters_.gray, rasters_.coverage, *observer_);
  if (!folder_.empty()) {
    cv::FileStorage diagnostic = memoryDocument("observations.json");
    native_observation::writeDiagnostic(observations, diagnostic);
    writeJson(folder_ / "observations.json", diagnostic);
  }
  cv::FileStorage input = memoryDocument("surface-input.json");
  native_observation::writeSurfaceInput(observations, page_, input);
  timings_.lap(retry ? "v3_retry_text_observations" : "v3_text_observations");
  // The observations are already written into `input`, so they are dropped here to free their
  // memory before the fit.
  observations = native_observation::Observations();
  const cv::FileStorage inputBack = readControls(input, folder_, "surface-input.json");
  cv::FileStorage surface = memoryDocument("surface.json");
  fitSurface(inputBack, currentMap_, rasters_.gray, rasters_.coverage, surface);
  timings_.lap(retry ? "v3_retry_solve_surface" : "v3_solve_surface");
  return readControls(surface, folder_, "surface.json");
}

void PageBody::textGeometry() {
  textGeometryStart_ = Clock::now();
  processingStage("text-geometry");
  sampleMask_ = support_.clone();
  if (!pictureSpread_) {
    try {
      // Only weak evidence leads to a retry. A second SurfaceEvidenceError, thrown from within the
      // handler, is not caught here and leaves the stage.
      surface_ = solveTextSurface(false);
    } catch (const SurfaceEvidenceError& evidence) {
      physicalRetry(evidence);
    }
    rasters_ = PageRasters();
    textMap_ = rasterizeSurface(surface_);
    sampleMask_ = sourceMask(surface_["source_outline"], support_);
    try {
      minimumJacobian_ = auditMap(textMap_);
    } catch (const FoldedCameraMap&) {
      double weight = 0.0;
      // currentMap_ must live until this point because it is the fallback; after a retry it holds
      // the physical map.
      minimumJacobian_ = repairFoldedSurface(textMap_, currentMap_, sampleMask_, surface_, weight);
      report_.fs() << "v3_fold_repair_weight" << weight;
    }
    currentMap_.release();
  } else {
    textMap_ = currentMap_;
    currentMap_.release();
    rasters_ = PageRasters();
    // A picture page has no fold repair, so a fold found here ends the stage. The value must be
    // set before illustrationEdgeField, which saves it for its own rollback.
    minimumJacobian_ = auditMap(textMap_);
    report_.text("geometry_mode", uvdocApplied_   ? "uvdoc-picture-candidate-v1"
                                  : !hasPictures_ ? "gcs-physical-page"
                                                  : "gcs-picture-boundary-v2");
    if (hasPictures_) illustrationEdgeField();
  }
  timings_.lap("v3_rasterize_and_audit");
  support_.release();
}

void PageBody::physicalRetry(const std::exception& evidence) {
  processingCheckpoint();
  report_.text("v3_physical_retry", evidence.what());
  BookPageSurface surface;
  surface.edges = edges_;
  surface.support = support_;
  currentMap_ = physicalCameraMap(surface, run_.image.size(), outputSize_);
  // Called for its exception alone: a folded physical map must not be rendered.
  auditMap(currentMap_);
  if (!retainsCroppedSupport(currentMap_, support_)) throw std::runtime_error("Physical retry would crop source paper");
  rasters_ = render(run_.image, support_, currentMap_);
  // solveTextSurface reads only the gray and coverage rasters, so the page image can go before the
  // second fit.
  rasters_.page.release();
  timings_.lap("v3_physical_retry_sample");
  surface_ = solveTextSurface(true);
}

void PageBody::illustrationEdgeField() {
  // This copy shares its pixels with textMap_. The rollback therefore relies on textMap_ being
  // replaced as a whole, never written in place.
  const cv::Mat keptMap = textMap_;
  const double keptJacobian = minimumJacobian_;
  const MixedPageAudit keptAudit = mixedAudit_;
  try {
    const PageRasters rendered = render(run_.image, sampleMask_, textMap_);
    const cv::Mat picture = remapMask(run_.pictureMask, textMap_);
    IllustrationEdgeField field = proposeIllustrationEdgeField(rendered.page, picture);
    bool applied = false;
    if (!field.outputToBaseline.empty()) {
      cv::Mat candidate = composeIllustrationEdgeField(textMap_, field);
      const MixedPageAudit audit = auditMixedPageMap(candidate, physicalMap_, sampleMask_, run_.pictureMask);
      if (!audit.accepted) {
        field.reason = audit.reason;
      } else {
        const double jacobian = auditMap(candidate);
        // The candidate is judged on a page rendered through it. Map, audit and Jacobian change
        // together, and only after all checks have passed, so they describe the same map.
        if (validateIllustrationEdgeField(render(run_.image, sampleMask_, candidate).page, field)) {
          textMap_ = candidate;
          mixedAudit_ = audit;
          minimumJacobian_ = jacobian;
          applied = true;
        }
      }
    }
    edgeApplied_ = applied;
    cv::FileStorage& fs = report_.fs();
    fs << "illustration_edge_applied" << (applied ? 1 : 0);
    report_.text("illustration_edge_reason", field.reason);
    fs << "illustration_edge_maximum_displacement" << field.maximumDisplacement;
    if (applied) {
      report_.numbers("illustration_edge_before", field.before.data(), 4);
      report_.numbers("illustration_edge_after", field.after.data(), 4);
    }
  } catch (const ProcessingStopped&) {
    // This handler must stand before the general one, or a requested stop would be recorded as an
    // edge error and the page would carry on.
    throw;
  } catch (const std::exception& error) {
    edgeApplied_ = false;
    // The failure may come after the candidate was adopted, for example while the report is
    // written, so every value is put back and the page continues with its earlier map.
    textMap_ = keptMap;
    minimumJacobian_ = keptJacobian;
    mixedAudit_ = keptAudit;
    report_.closeAll();
    report_.text("illustration_edge_error", error.what());
  }
}

}  // namespace varnel::bookscan::native_spread
