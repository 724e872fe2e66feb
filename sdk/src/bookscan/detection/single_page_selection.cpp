// Scores each detected page by how plausible its outline is as a whole page
// and picks one, automatically or on request.

#include "bookscan/detection/single_page_selection.h"

#include <algorithm>
#include <cmath>

#include "common/boundary.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/single_page_selection.h"

namespace varnel::bookscan {

// Rates page outlines by area, proportions, contact with the image border and distance from the
// image centre, then picks one page by score or by the requested side. An outline that is too
// small, too narrow or not finite stays unusable with score 0. The detection is first copied into
// a plain input record and passed through the exported C function, which works on a local result
// and copies it out when the choice is done.
PageEvidence evidence(const std::vector<cv::Point2d>& outline, cv::Size size) {
  PageEvidence e;
  if (outline.size() < 3 || size.width <= 0 || size.height <= 0) return e;
  for (const auto& p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return e;
  e.minX = e.maxX = outline[0].x;
  e.minY = e.maxY = outline[0].y;
  double sum = 0.0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& a = outline[i];
    const auto& b = outline[(i + 1) % outline.size()];
    e.minX = std::min(e.minX, a.x);
    e.maxX = std::max(e.maxX, a.x);
    e.minY = std::min(e.minY, a.y);
    e.maxY = std::max(e.maxY, a.y);
    // Shoelace sum over the closed outline. Its sign depends on the direction of travel, so the
    // area below takes the absolute value.
    sum += a.x * b.y - a.y * b.x;
  }
  const double width = size.width, height = size.height;
  const double areaFraction = std::abs(sum) / 2.0 / (width * height);
  const double boxW = e.maxX - e.minX, boxH = e.maxY - e.minY;
  const double longer = std::max(boxW, boxH);
  const double ratio = longer > 0 ? std::min(boxW, boxH) / longer : 0.0;
  // Outlines under 4% of the image, or with a box more than five times as long as wide, stay
  // unusable, though their box has already been filled in.
  if (areaFraction < 0.04 || longer <= 0 || ratio < 0.2) return e;
  const double margin = std::max(2.0, 0.005 * std::min(width, height));
  const int touches = (e.maxX >= width - 1 - margin) + (e.maxY >= height - 1 - margin) + (e.minY <= margin) +
                      (e.minX <= margin);
  // Each touched border costs 0.15 and a ratio below 0.4 costs the shortfall. Two touches and a
  // ratio of 0.3 give 1 - 0.3 - 0.1 = 0.6.
  const double shape = std::max(0.3, 1.0 - 0.15 * touches - std::max(0.0, 0.4 - ratio));
  const double cx = (e.minX + e.maxX) / 2.0, cy = (e.minY + e.maxY) / 2.0;
  // Zero at the image centre and 1 from the middle of a border outwards, so being off centre costs
  // at most 15% of the score.
  const double offset = std::min(1.0, std::hypot(2.0 * (cx / width - 0.5), 2.0 * (cy / height - 0.5)));
  e.score = (1.0 - 0.15 * offset) * areaFraction * shape;
  e.usable = true;
  return e;
}

namespace {

void select(const SinglePageSelectionInput& in, int requested, SinglePageSelectionOutput& out) {
  if (requested < -1 || requested > 1) {
    out.reason = "invalid-side";
    return;
  }
  if (!in.valid || (in.pageCount != 1 && in.pageCount != 2) || in.imageSize.width <= 0 || in.imageSize.height <= 0)
    return;
  const PageEvidence left = evidence(in.outlines[0], in.imageSize);
  out.leftScore = left.score;
  if (in.pageCount == 1) {
    if (!left.usable) {
      out.reason = "no-usable-page";
      return;
    }
    int side = -1;
    bool fullWidth = false;
    // The side named in the method wins over geometry. Without one, a box at least 65% of the
    // image wide belongs to no side, and a narrower one is placed by its centre: 0.3 is left, 0.7
    // right, 0.5 undecided.
    if (in.method.find("dominant-right") != std::string::npos) {
      side = 1;
    } else if (in.method.find("dominant-left") != std::string::npos) {
      side = 0;
    } else if (left.maxX - left.minX >= 0.65 * in.imageSize.width) {
      fullWidth = true;
    } else {
      const double centre = (left.minX + left.maxX) / 2.0 / in.imageSize.width;
      side = centre < 0.42 ? 0 : centre > 0.58 ? 1 : -1;
    }
    // A request is refused only when the known side contradicts it; an undecided page satisfies
    // either request.
    if (side >= 0 && requested >= 0 && side != requested) {
      out.reason = "requested-side-unavailable";
      return;
    }
    // The page is an index into the detection, so a lone right page has page 0 and side 1.
    out.page = 0;
    if (requested >= 0) {
      out.reason = "requested-side";
      out.side = requested;
    } else {
      out.reason = "only-page";
      out.side = fullWidth || side < 0 ? 0 : side;
    }
    return;
  }
  const PageEvidence right = evidence(in.outlines[1], in.imageSize);
  out.rightScore = right.score;
  const auto choose = [&](int page, const char* reason) {
    out.page = out.side = page;
    out.reason = reason;
  };
  if (requested >= 0) {
    if ((requested == 0 ? left : right).usable)
      choose(requested, "requested-side");
    else
      out.reason = "requested-side-unavailable";
  } else if (!left.usable && !right.usable) {
    out.reason = "no-usable-page";
  } else if (left.usable != right.usable) {
    // With both usable, the right page must win by more than 25%: against a left score of 0.30,
    // 0.37 keeps the left and 0.38 takes the right.
    choose(left.usable ? 0 : 1, "only-usable-page");
  } else if (right.score > 1.25 * left.score) {
    choose(1, "higher-score-right");
  } else {
    choose(0, "default-left");
  }
}

}  // namespace
}  // namespace varnel::bookscan

namespace varnel::bookscan {

int singlePageKept(const DetectionResult& detection, cv::Size image, int side) {
  // The input record is filled for one or two pages, so other counts end here with -1.
  if (detection.pages.empty() || detection.pages.size() > 2) return -1;
  SinglePageSelectionInput in;
  in.valid = true;
  in.imageSize = image;
  in.pageCount = static_cast<int32_t>(detection.pages.size());
  in.method = detection.method;
  for (size_t i = 0; i < detection.pages.size(); ++i)
    for (const cv::Point2f& p : detection.pages[i].corners) in.outlines[i].emplace_back(p.x, p.y);
  SinglePageSelectionOutput out;
  zv_bookscan_select_single_page(&in, side, &out);
  return out.page;
}

}  // namespace varnel::bookscan

extern "C" void zv_bookscan_select_single_page(const varnel::bookscan::SinglePageSelectionInput* input,
                                               int requestedSide,
                                               varnel::bookscan::SinglePageSelectionOutput* output) {
  // Without an output there is nowhere to write. A null input still resets the output to its
  // defaults.
  if (!output) return;
  folica::guardedVoid("zv_bookscan_select_single_page", "bookscan", [&] {
    // A failure halfway leaves the preset answer, never a half-written one.
    *output = varnel::bookscan::SinglePageSelectionOutput{};
    if (!input) return;
    varnel::bookscan::SinglePageSelectionOutput result;
    varnel::bookscan::select(*input, requestedSide, result);
    *output = result;
  });
}
