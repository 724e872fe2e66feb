#pragma once

// The exact page-geometry key of a gutter preflight (and of the dewarper's
// per-photograph reuse records): a page is a cache hit only when every
// coordinate, size, index and crease-mask byte is the same.

#include <optional>

#include <opencv2/core.hpp>

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

struct GutterPreflightCache {
  std::optional<PageGeometry> page;  // empty: nothing cached

  bool matches(const PageGeometry& other) const;
  // Two empty masks are equal; padding between rows is ignored.
  static bool sameMask(const cv::Mat& a, const cv::Mat& b);
};

// Copy of `page` whose crease mask owns its pixels.
PageGeometry deepCopyPage(const PageGeometry& page);

}  // namespace varnel::bookscan
