#pragma once

// Valley depth of page pixels away from the borders: how much darker a pixel
// is than the mean of the two pixels opposite it at distance 1 and R along
// four directions (horizontal, vertical, both diagonals), where both lie on
// the page. The binarizer reads it for every pixel of the page.

#include <opencv2/core.hpp>

namespace varnel::bookscan::tone {

constexpr int kMaxValleyReach = 6;

// Grey (8-bit) and coverage (float) rows of one image row y and of the rows
// up to kMaxValleyReach above and below it: index kMaxValleyReach + d holds
// row y + d.
struct ValleyRows {
  const uchar* grey[2 * kMaxValleyReach + 1] = {};
  const float* cover[2 * kMaxValleyReach + 1] = {};
};

// Depths of pixels [x0, x1) of the row, all read at reach R (1..6), every
// pixel at least R from each border of the image. The vector and scalar
// forms give the same floats.
void interiorValleys(const ValleyRows& rows, int R, int x0, int x1, float* out, bool vectorised = true);

}  // namespace varnel::bookscan::tone
