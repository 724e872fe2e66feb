#pragma once

// The classical book detector, one file per stage, in the order the driver
// runs them: looks.cpp (the looks that propose a page outline: sheet-like
// regions of several binarisations, the paper area, printed paper darker
// than its ground), judging.cpp (the rules that prefer one outline over
// another, each with the photos it serves), gutter.cpp (where a spread
// divides and its split there), orientation.cpp (which way a page's print
// runs), gutter_side.cpp and paper_sides.cpp (the chosen sides refined: at
// the gutter, and onto the book's own paper), and driver.cpp, which runs
// them for the layout asked; tools.cpp holds what they share. The entry
// points are in classical_detection.h. Internal to the library.

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/detection/classical_detection.h"
#include "bookscan/detection/page_quads.h"

namespace varnel::bookscan::classical {

// Shared: working masks, region fills, page records and fitted lines. (tools.cpp)
// The spread of grey levels in a 5 by 5 window, at the detector's scale,
// below which a pixel counts as smooth: paper between its print, not a
// grained desk.
constexpr double kSmoothGrain = 3.0;
// The same for a page of grained paper whose grain the phone sharpened: its
// blank paper lies above kSmoothGrain, though below this.
constexpr double kGrainedPaper = 4.0;
// The HSV saturation up to which a pixel is colourless enough for paper.
constexpr int kPaleSaturation = 80;
// Inline: it is called for every pixel of a region being split.
inline int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
cv::Mat closed(const cv::Mat& mask, const cv::Mat& kernel);
PageGeometry plainPage(std::vector<cv::Point2f> outline, const Quad& corners);
int brightestTwentieth(const cv::Mat& grey);
cv::Mat filledContour(const std::vector<cv::Point>& contour, cv::Size size);
// The box's four corner pixels as a contour, clockwise from its top left.
std::vector<cv::Point> boxContour(const cv::Rect& box);
cv::Mat printMask(const cv::Mat& grey, double depth = 18.0);
double inkShare(const cv::Mat& ink, const cv::Mat& region);
int medianLevel(const cv::Mat& grey, const cv::Mat& mask);
cv::Mat regionClosing(int shorterSide);
bool touchesFrame(const cv::Rect& bounds, cv::Size frame);
cv::Mat smoothSurface(const cv::Mat& grey, double grain = kSmoothGrain);
cv::Mat beyondBorder(const cv::Mat& region, const cv::Mat& sheet);
cv::Mat nearSmoothSurface(const cv::Mat& smooth, int k);
void endPagesAtLine(DetectionResult& split, const Quad& quad, double top, double bottom);
SpinePath straightCut(double x, const Quad& quad);
int cornersOnTheBorder(const PageGeometry& page, const cv::Mat& image);
double pageArea(const PageGeometry& page);
// The marks of `ink` sized as glyphs of a page of size `page`; with their
// centres' rows and their heights where asked.
int glyphRows(const cv::Mat& ink, cv::Size page, std::vector<double>* rows = nullptr,
              std::vector<int>* heights = nullptr);
// The photo the print is read in (`print` at its own resolution, else the
// photo itself) and its scale against the detection image.
struct PrintScale {
  const cv::Mat& source;
  double sx, sy;
};
inline PrintScale printScale(const cv::Mat& image, const cv::Mat& print) {
  const cv::Mat& source = print.empty() ? image : print;
  return {source, static_cast<double>(source.cols) / image.cols, static_cast<double>(source.rows) / image.rows};
}
bool fitColumnLine(const std::vector<cv::Point2f>& points, size_t least, double& slope, double& offset);
bool agreeingColumnLine(const std::vector<cv::Point2f>& cuts, size_t least, double lean, int W, double& slope,
                        double& offset, double within = 0.0);

// Looks: outlines proposed from the photo. (looks.cpp)
bool paperArea(const cv::Mat& image, std::vector<cv::Point>& contour, bool filling = false,
               double grain = kSmoothGrain);
bool paperDarkerThanItsGround(const cv::Mat& image, std::vector<cv::Point>& contour);
bool quadHoldsItsRows(const cv::Mat& image, Quad& page);

// Judging: the rules that prefer one outline over another. (judging.cpp)
bool printBlockNotSheet(const cv::Mat& image, const Candidate& candidate);
bool printContinuesBeyond(const cv::Mat& image, const std::vector<cv::Point>& region,
                          const std::vector<cv::Point>& paper);
bool paperOnBoard(const std::vector<cv::Point>& region, const std::vector<cv::Point>& paper, cv::Size size);
Quad fallbackQuad(const std::vector<cv::Point>& contour, cv::Size size);
int sheetInsideFramedGround(const cv::Mat& image, const std::vector<Candidate>& candidates);
int pageTheFrameCuts(const DetectionResult& split, const cv::Mat& image);
bool foldDownTheMiddle(const cv::Mat& image, const Quad& quad);

// Where a spread divides, and its split there. (gutter.cpp)
bool splitRegion(const cv::Mat& regionMask, const Candidate& best, const Quad& q, const SpinePath& spine,
                 std::vector<PageGeometry>& pages, std::vector<cv::Point2f>& spineOut);
bool notchSupported(const cv::Mat& regionMask, const cv::Mat& M, cv::Size size, const SpinePath& spine);
double gutterDipWidth(const cv::Mat& grey, const SpinePath& spine);
bool splitSpreadAtGutter(const cv::Mat& image, const Quad& quad, DetectionResult& split, bool narrow = false);
bool runsStraightDownTheMiddle(const SpinePath& spine, cv::Size size, bool mayLean);
bool regionIsTheFrame(const Quad& quad, cv::Size image);
bool foldUnderVerticalPrint(const cv::Mat& image, const Quad& quad, SpinePath& fold);
bool splitSpreadAtItsGutter(const cv::Mat& image, const Quad& region, const cv::Mat& print,
                            DetectionResult& split, std::string& how);
// Where no other look divides a spread: the gap between its pages' print.
// `how` is then kCutAtThePrintGap.
inline constexpr const char* kCutAtThePrintGap =
    " No spine showed; the spread was cut at the gap between its pages' print.";
bool splitSpreadAtPrintGap(const cv::Mat& image, const Quad& region, const cv::Mat& print, DetectionResult& split,
                           std::string& how);

// Which way a single page's print runs. (orientation.cpp)
bool spreadAskewInItsPaperArea(const cv::Mat& image, DetectionResult& result, const cv::Mat& print);
bool turnPageLyingAcross(const cv::Mat& image, DetectionResult& result, const cv::Mat& print);
bool turnPageStandingOnItsHead(const cv::Mat& image, DetectionResult& result, const cv::Mat& print);

// Refinement: a single page ends at its gutter. (gutter_side.cpp)
bool endPageAtFacingGutter(const cv::Mat& image, DetectionResult& result);
bool endPageAtFoldBesideTheFrame(const cv::Mat& image, DetectionResult& result);

// Refinement: the paper-area page's sides onto the book's paper. (paper_sides.cpp)
Quad paperOfTheBook(const cv::Mat& image, const Quad& quad, std::string* note, int gutter = -1, int fold = -1,
                    bool rimOnly = false);
bool endPageAtTopSheet(const cv::Mat& image, PageGeometry& page, int side, size_t least = 7, double poolLean = 0.0);
bool movedSideCutsPrint(const cv::Mat& image, double sx, double sy, const Quad& page, const Quad& moved, int side,
                        bool rowsCut = true);
bool outerSideOutToTopSheet(const cv::Mat& image, Quad& quad, int side);
bool endAtTheBooksRim(const cv::Mat& image, Quad& quad, int end);
bool outerSideClearOfPrint(const cv::Mat& image, double sx, double sy, Quad& found, int side,
                           const Quad* chord = nullptr);

}  // namespace varnel::bookscan::classical
