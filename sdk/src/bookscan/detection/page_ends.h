#pragma once

#include <array>
#include <string>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// A page held by the corners of its paper area can have its top or bottom
// drawn through its own print: the corner fit takes a chord across a curled
// page's foot, or a corner where the paper's outline dents. The side then
// cuts a line of print in two, and the lines and the page number below it
// are lost. Such a side moves out, kept parallel, past the cut line and past
// the print that follows it on the page's paper within a few line heights
// (the last lines, the page number; the running head above the top), never
// past the photo. `print` is the photo at the resolution the print is read
// at, `sx`, `sy` times that of `corners` (top-left first, clockwise). False
// leaves the corners as they were: no side cuts the print.
bool endsClearOfPrint(const cv::Mat& print, double sx, double sy, std::array<cv::Point2f, 4>& corners,
                      std::string* note = nullptr);

}  // namespace varnel::bookscan
