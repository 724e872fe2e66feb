#pragma once

// Row kernels of the binarisers, read for every pixel of the page.
//
// Valley depth of page pixels away from the borders: how much darker a pixel
// is than the mean of the two pixels opposite it at distance 1 and R along
// four directions (horizontal, vertical, both diagonals), where both lie on
// the page. And the black and white look's tests of each pixel against its
// local mean and spread.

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

// Limits of the black and white look's per-pixel tests.
struct InkLimits {
  float sauvolaK;  // Sauvola's k
  float contrast;  // how far under its local mean a firm pixel lies
  float valley;    // how deep a firm pixel's valley is
  float dark;      // how far under the paper (245) a firm pixel lies
};

// Pixels [0, n) of one row. A pixel on the page (coverage not under 0.5) is
// marked dark (255) where grey <= mean * (1 + k * (sd / 128 - 1)) with
// sd = sqrt(max(meanSquare - mean^2, 0)), and firm (255) where it passes all
// three limits; other marks are left as they are. Off the page the valley is
// set to 0. The vector and scalar forms give the same marks and floats.
void inkTests(const float* cover, const float* grey, const float* mean, const float* meanSquare, float* valley,
              uchar* dark, uchar* firm, int n, const InkLimits& limits, bool vectorised = true);

}  // namespace varnel::bookscan::tone
