#pragma once

// How straight the printed lines of a page image run: every text line is
// found from its ink, its centre line is followed across the page and
// compared with the straight line fitted through it. A line's bow is the
// largest distance of its centre line from that fit, in character heights;
// a page is described by the 90th percentile of its lines' bows. A flat
// scan of printed text measures about 0.2 to 0.35 (ascenders, descenders and
// short words keep it above zero); a curled page photographed from above
// measures 0.8 and more.
//
// The bow is blind to a line that is straight but runs uphill, so each
// line's slope (rise over run of its straight fit, in percent) is kept too:
// a flat scan measures well under 1 percent on every line, a page whose
// rows still fan out after flattening measures several percent on some.

#include <vector>

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// One measured line: its extent and straight fit.
struct FlatnessLine {
  double left = 0.0, right = 0.0;  // px
  double centreY = 0.0;            // y of the fit at the middle of the image
  double slope = 0.0;              // dy / dx of the fit
};

struct TextFlatness {
  int lines = 0;             // text lines long enough to measure
  double charHeight = 0.0;   // px, median height of the characters
  double p90 = 0.0;          // 90th percentile of the lines' bows (character heights)
  double median = 0.0;
  std::vector<double> bows;  // per line, character heights
  std::vector<double> slopes;  // per line, percent, positive where the line runs down to the right
  double tiltP90 = 0.0;        // 90th percentile of the lines' absolute slopes (percent)
  std::vector<FlatnessLine> fits;  // per line, in the order of `bows`
  bool measured() const { return lines >= 3; }
};

// `image`: BGR or grey page (a flattened page, or a plain crop of one).
TextFlatness measureTextFlatness(const cv::Mat& image);

// The bow of whole rows, as the candidates of a page are ranked: a line is
// every row of characters at least a quarter of the page wide, its ends at
// the gutter included, and its bow is the spread (highest less lowest) of
// its centre line about a straight fit, in character heights. The centre is
// the mean of the row's ink per column, smoothed by a running median over
// three character heights, so a descender does not bend it but a row that
// droops over its last fifth does. It reads about twice the bow of
// `measureTextFlatness`, which takes the largest distance on one side only
// and may leave a drooping end out where its bins run thin: a flat scan
// measures 0.2 to 0.35, an uncorrected open book 1.5 to 4. `slopes`,
// `tiltP90` and `fits` are as there. It depends on the page's size (the
// threshold's block and the smallest character are in pixels), so candidates
// are compared at one size.
TextFlatness measureRowFlatness(const cv::Mat& image);

// A row the whole-row bow measured: its centre line (the smoothed centre of
// each column its ink fills, columns in increasing order), the height its
// ink fills in each of those columns, and the straight fit through the
// centre line, y = icpt + slope * x, in the image's pixels.
struct RowCentreLine {
  std::vector<double> x, y, filled;
  double slope = 0.0, icpt = 0.0;
};

// As above; `centres`, when given, receives each measured row's centre line,
// in the order of `bows`.
TextFlatness measureRowFlatness(const cv::Mat& image, std::vector<RowCentreLine>* centres);

// Linear-interpolated quantile `q` in 0..1 of `v` (0 for an empty set).
double flatnessQuantile(std::vector<double> v, double q);

}  // namespace varnel::bookscan
