/*
 * Holds everything one page needs between its stages, so the private stage methods pass data
 * through members instead of arguments. Their order matters: text geometry reads the support,
 * current map and rasters left by earlier work, releases them, and leaves a text map, a sample
 * mask and a minimum Jacobian. The page refers to its SpreadRun without owning it.
 */
#pragma once

// The state one page carries through its stages ("gcs-surface",
// "glyph-grid", "text-geometry", "final-sampling", "book-binarization").
// Each stage lives in its own source file.

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/page_body/outer_paper.h"
#include "bookscan/native/page_body/page_body.h"

namespace varnel::bookscan::native_spread {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class PageBody {
 public:
  PageBody(SpreadRun& run, int page);
  void run();

 private:
  void gcsSurface();
  void anchorOnPhysicalPage();
  void uvdocCandidate();
  void glyphGrid();
  void v5Fields();
  void fullPageTextSurface();
  void mixedTextLines();
  cv::FileStorage solveTextSurface(bool retry);
  void textGeometry();
  void physicalRetry(const std::exception& evidence);
  void illustrationEdgeField();
  void finalSampling();
  void binarization();
  void fail(const std::exception& error);
  void closeReport();
  cv::Mat outputPictures(const cv::Mat& map) const;
  bool intermediate() const;  // intermediate files, only ever with a page folder

  // A reference, so the run must outlive this object.
  SpreadRun& run_;
  const int page_;
  const size_t index_;
  std::unique_ptr<native_observation::NativeTextObserver> observer_;
  PageReport report_;
  Clock::time_point pageStart_;
  std::filesystem::path folder_;
  StageTimings timings_;

  // Taken over from the prepared page.
  cv::Mat analysis_;
  cv::Mat support_;
  std::array<std::vector<cv::Point2f>, 4> edges_;
  cv::Matx33d analysisToSource_ = cv::Matx33d::eye();
  cv::Size outputSize_;
  double inkLossFraction_ = 0.0;

  cv::Mat pagePictures_;  // analysis-image coordinates
  bool hasPictures_ = false;
  bool pictureSpread_ = false;

  // Maps hold source positions per output pixel. This one is empty after textGeometry, which hands
  // over to textMap_.
  cv::Mat currentMap_;
  // The reference against which auditMixedPageMap judges an illustration edge candidate.
  cv::Mat physicalMap_;
  MixedPageAudit mixedAudit_;
  double gcsWeight_ = 0.0;
  bool uvdocApplied_ = false;
  double uvdocWeight_ = 0.0;
  PageRasters rasters_;
  cv::Mat outputPictureMask_;

  bool v5x_ = false;
  bool v5y_ = false;
  int textRows_ = 0;
  bool fullPageApplied_ = false;

  Clock::time_point textGeometryStart_;
  cv::FileStorage surface_;
  cv::Mat textMap_;
  // Starts as a copy of support_; on a text page it is then narrowed by the fitted surface's
  // source outline.
  cv::Mat sampleMask_;
  // Belongs to textMap_ and must change with it.
  double minimumJacobian_ = 0.0;
  bool edgeApplied_ = false;

  // Handed from final sampling to binarisation.
  cv::Size textSize_;
  cv::Mat reading_;
  cv::Mat toneWriteSupport_;
  cv::Mat photographToneGray_;
  OuterPaperCleanup plan_;
  double cleanupSeconds_ = 0.0;
};

}  // namespace varnel::bookscan::native_spread
