#pragma once

// Choice of one page of a detected photograph: which page to keep, on which
// side of the book it lies and whether a requested side can be honoured.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_export.h"

namespace varnel::bookscan {

struct SinglePageSelectionInput {
  bool valid = false;
  cv::Size imageSize;
  int32_t pageCount = 0;  // 1 or 2
  // Index 0: the left page of a spread or the only page; index 1: the right page.
  std::array<std::vector<cv::Point2d>, 2> outlines;
  std::string method;
};

struct SinglePageSelectionOutput {
  int32_t page = -1;
  int32_t side = -1;                     // 0 left, 1 right
  const char* reason = "invalid-geometry";  // static text, never freed
  double leftScore = 0.0;
  double rightScore = 0.0;
};

}  // namespace varnel::bookscan

extern "C" {
// requestedSide: -1 automatic, 0 left, 1 right. Everything is reported
// through `output`; nothing is thrown.
FOLICA_API void zv_bookscan_select_single_page(const varnel::bookscan::SinglePageSelectionInput* input,
                                               int requestedSide,
                                               varnel::bookscan::SinglePageSelectionOutput* output);
}
