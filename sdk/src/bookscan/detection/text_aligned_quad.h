#pragma once

#include <array>
#include <string>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// Where a page is held by corners that its outline only guesses (the paper
// area of the photo), the printed lines show which way the page runs: turns
// the top and bottom of `corners` (top-left first, clockwise, pixels of
// `print`) so that the lines run level between them, keeping the sides.
// False leaves `corners` as they were: too few lines, lines that do not
// meet in one point, or lines already level.
//
// The lines meet to within `linesMeet` (median angle, radians): the print
// of one flat page seen in perspective meets to 0.01. A page held up in the
// hand curls into it, and the straight fits of its bowed rows meet less
// tightly. Lines that climb steeply across the corners are turned to where
// they meet to within a fifth of their slope as well.
constexpr double kFlatPageLinesMeet = 0.01;
bool alignQuadToPrint(const cv::Mat& print, std::array<cv::Point2f, 4>& corners, std::string* note = nullptr,
                      double linesMeet = kFlatPageLinesMeet);

}  // namespace varnel::bookscan
