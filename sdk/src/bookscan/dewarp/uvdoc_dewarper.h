#pragma once

// Stage folder dewarp/: flat pages from the grid model.
// In: the photograph and one page's PageGeometry. Out: a DewarpResult (flat
// page, coverage, grid and text refinement, or why it was refused). The grid
// is held to the physical page (surface/), refined by the text stages listed
// in text_stages.h (text/, bands/, glyph/), and reused per photograph.

// The UVDoc grid-model dewarper: one page of a photographed spread is fed to
// the grid model as a rectified crop, the model's coarse sampling grid is
// held to the page's physical edges and the flat page is sampled through it.

#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

class UvDocDewarper {
 public:
  // Never throws for a bad configuration or model: the instance is then not
  // ready and status() says why.
  explicit UvDocDewarper(const UvDocConfig& config);
  ~UvDocDewarper();
  UvDocDewarper(UvDocDewarper&& other) noexcept;
  UvDocDewarper& operator=(UvDocDewarper&& other) noexcept;
  UvDocDewarper(const UvDocDewarper&) = delete;
  UvDocDewarper& operator=(const UvDocDewarper&) = delete;

  bool ready() const;
  std::string status() const;
  // The configuration copy; its extraKey holds the model identity once the
  // model was accepted. Empty for a moved-from instance.
  UvDocConfig config() const;

  // Never throws: every failure comes back as a result with ok false.
  DewarpResult process(const cv::Mat& bgr, const PageGeometry& page);
  // The same text stages and audits over the page's boundary-constrained
  // grid, with or without a model; the result's grid is in photograph
  // coordinates (usedModel false). Never throws.
  DewarpResult flattenWithoutModel(const cv::Mat& bgr, const PageGeometry& page);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The photograph position of every pixel of a page of `size` as an accepted
// model result's grid points to it (CV_32FC2).
cv::Mat uvdocSourceCameraMap(const DewarpResult& result, const PageGeometry& page, cv::Size size);

// While one lives on a thread, the pages flattened there share their saved
// height with a facing page (the two pages of a spread are saved at one
// height, the larger page's): each is analysed at the size it would be
// saved at alone, so that the facing page's framing does not reshape it.
class SharedHeightScope {
 public:
  SharedHeightScope();
  ~SharedHeightScope();
  SharedHeightScope(const SharedHeightScope&) = delete;
  SharedHeightScope& operator=(const SharedHeightScope&) = delete;
  static bool active();

 private:
  bool saved_;
};

namespace uvdoc {

// The output size within the pixel budget; throws std::runtime_error.
cv::Size budgetSize(cv::Size outputSize, int64_t pixelBudget);
// The size sampled when an output size limit is set (0 = no limit).
cv::Size limitedSize(cv::Size fullSize, int32_t outputSizeLimit);
// Throws for a raw model grid that is not finite, leaves |2| or folds.
void checkRawGrid(const cv::Mat& grid);

}  // namespace uvdoc

}  // namespace varnel::bookscan
