#pragma once

// Grey page tones shared by the document colour modes and the book outputs:
// paper normalisation, the clean reading grey and its standard threshold.

#include <opencv2/core.hpp>

namespace folica::document_tone {

// Local paper level -> 245; pixels with coverage below 250 become white.
cv::Mat normalizePaper(const cv::Mat& gray, const cv::Mat& coverage);
// Paper pure white, ink darkened by its contrast, thin strokes protected.
cv::Mat cleanReadingGray(const cv::Mat& gray, const cv::Mat& coverage);
// 0 for values up to 174, 255 above.
cv::Mat standardBinary(const cv::Mat& cleanGray);

// The black and white of a page whose print may be faint. `image` is
// standardBinary(clean) whenever that keeps most of the print a reader sees
// on the normalised page; otherwise the print's contrast is raised before
// the same tone and threshold, and where even that would give a blank or
// speckled page, `grey` is set and `image` is the clean reading grey of the
// raised page instead.
struct PrintBinary {
  cv::Mat image;
  bool grey = false;
  double gain = 1.0;      // factor applied to the print's darkness (1: the standard page)
  double kept = 1.0;      // share of the visible print that is black in the binary page
  double standardKept = 1.0;  // the same share in the standard binary page
  double printLevel = 0;  // darkness of the print's strong strokes on the normalised page
  double grain = 0;       // deviation of the paper's darkness (half size)
};
PrintBinary legibleBinary(const cv::Mat& normalised, const cv::Mat& coverage, const cv::Mat& clean);
// The same for a page another threshold made black and white (0 ink, 255
// paper): `binary` stands whenever it keeps the print a reader sees, and
// only a page that lost it is raised as above or comes back grey.
PrintBinary legibleBinaryOf(const cv::Mat& normalised, const cv::Mat& coverage, cv::Mat binary);

}  // namespace folica::document_tone
