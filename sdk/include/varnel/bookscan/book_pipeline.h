#pragma once

// The exported classical book pipeline: page detection with geometry
// preparation, the automatic gutter preflight, page processing and the
// geometry gate every sampling stage sits behind.

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "folica/folica_export.h"
#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// The geometry note of a spread's facing page that a single-page capture
// did not flatten (see BookPipeline::process).
inline constexpr const char* kFacingPageNotFlattened =
    "facing page not flattened: a single-page capture keeps the other page; plain perspective crop of its corners";

// The page of a one- or two-page detection that the single-page choice
// keeps for `side` (-1 automatic, 0 left, 1 right), chosen from the pages'
// corners as the Book module chooses it; -1 when it keeps none.
FOLICA_API int singlePageKept(const DetectionResult& detection, cv::Size image, int side);

class FOLICA_API BookPipeline {
 public:
  // Throws std::invalid_argument("Invalid book pipeline resource limits")
  // for limits outside the ranges documented on PipelineConfig.
  explicit BookPipeline(const PipelineConfig& config);
  ~BookPipeline();
  BookPipeline(const BookPipeline&) = delete;
  BookPipeline& operator=(const BookPipeline&) = delete;

  // Detection plus geometry preparation. A failed preparation comes back as
  // a review note on an ok detection, never as an exception. Black bars
  // along the frame's sides are left out of the search; coordinates are the
  // whole frame's.
  DetectionResult detect(const cv::Mat& image, Layout layout);

  // Dewarps the pages of one photograph. Never throws for a failure: every
  // error, a cancellation included, becomes the failure result. A non-null
  // geometry (the user's reviewed one) replaces detection; without one the
  // page is searched and flattened within the frame's black bars, as
  // detect() searches it.
  //
  // With singlePageSide (-1 automatic, 0 left, 1 right) only the page of a
  // spread that zv_bookscan_select_single_page picks for that side is
  // flattened; the facing page comes back as the plain perspective crop of
  // its corners, marked so in its geometry note, and both pages still stand
  // in the result. Without it, or when the choice keeps no page, every page
  // is flattened.
  ProcessResult process(const cv::Mat& image, Layout layout, const DetectionResult* geometry,
                        std::optional<int> singlePageSide = std::nullopt);

  // Proves with a reduced dewarp that each inner edge moved into blank
  // margin is usable; refines the detection in place.
  bool preflightAutomaticGutter(const cv::Mat& image, DetectionResult& detection,
                                std::string& reason);

  // Fits physical edges, places the shared gutter and attaches the crease.
  // True: the detection holds the prepared geometry and reason is emptied.
  // False: the detection is unchanged and reason says why.
  static bool preparePageGeometry(const cv::Mat& image, DetectionResult& detection,
                                  std::string& reason);

  // True when the detection is a geometry the engine may sample from this
  // photograph; otherwise reason holds the message of the first failed check.
  static bool validateGeometry(const DetectionResult& detection, cv::Size imageSize,
                               std::string& reason);

 private:
  // process() on the picture as it is given, without looking for bars.
  ProcessResult processPicture(const cv::Mat& image, Layout layout, const DetectionResult* geometry,
                               std::optional<int> singlePageSide);
  // One pass over a detection; `handSet` tells the user's reviewed geometry
  // from an automatic one.
  ProcessResult processOnce(const cv::Mat& image, Layout layout, const DetectionResult* geometry, bool handSet,
                            std::optional<int> singlePageSide);
  DetectionResult prepared(const cv::Mat& image, DetectionResult detection);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnel::bookscan
