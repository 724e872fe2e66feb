#pragma once

// Row-level geometry checks and repairs that run on a dewarped page render
// after the page-wide text fields: the row guard (rows of whole glyphs and
// their baselines carried through two page grids), the audit of a candidate
// grid against the rows the established grid renders well, the native
// envelope row repair, and the record and operations of a rigid text band.
//
// Every function is pure and runs on its caller's thread; only the
// processing control's ProcessingStopped (and OpenCV / allocation failures)
// escape.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/native/text_lines.h"
#include "varnel/bookscan/text_line_refinement.h"

namespace varnel::bookscan {

// ---- Row guard ------------------------------------------------------------------

struct GuardGlyph {
  std::vector<cv::Point2d> samples;  // ink samples in render pixels
  std::vector<cv::Point2d> mapped;   // the same samples through both grids
};

struct GuardInkRow {
  std::vector<GuardGlyph> glyphs;  // five or more
  double top = 0.0;
  double bottom = 0.0;
};

struct GuardRowMetric {
  double curvature = 0.0;    // |quadratic coefficient|, px
  double tiltDegrees = 0.0;  // of the robust straight line
  double slope = 0.0;        // linear coefficient of the robust quadratic
  double bend = 0.0;         // signed quadratic coefficient
  double centerX = 0.0;
  double halfSpan = 1.0;
};

// Rows of whole glyphs of a BGR render, each ink sample carried through the
// established grid to the source and back through the candidate grid (both
// CV_32FC2, same units). Rows come in order of their top edge.
std::vector<GuardInkRow> guardRows(const cv::Mat& page, const cv::Mat& candidateGrid,
                                   const cv::Mat& establishedGrid);
// Robust baseline of one row, from one point set per glyph.
GuardRowMetric guardMetric(const std::vector<std::vector<cv::Point2d>>& glyphs);
// The 2 x 2 grid from (-1, -1) to (1, 1).
cv::Mat identityGrid();

// ---- Rigid band evidence ------------------------------------------------------------

// The closed Otsu ink of a BGR page (ink 255) and its 8-connected components
// with statistics, the labelling every glyph box of the text evidence comes from.
struct PageInk {
  cv::Mat mask;
  cv::Mat labels;
  cv::Mat stats;
  int count = 0;
};
PageInk pageInk(const cv::Mat& page);
// First component whose box is the glyph's box; -1 when none is.
int glyphComponent(const PageInk& ink, const SurfaceGlyph& glyph);

// Text evidence whose glyphs are whole characters: the components of one
// character merged by the page's own pitch; with `keepRowExtents` false the
// extents are glyph centres and duplicate rows are merged.
SurfaceEvidence assembledEvidence(const cv::Mat& page, bool keepRowExtents);
// Merges rows that show one printed line (twice found or broken at a gap)
// and sorts the rows by y.
void deduplicateSurfaceRows(SurfaceEvidence& evidence);

// ---- Glyph classes and protected ink ------------------------------------------------

struct GlyphClassEvidence {
  std::vector<std::vector<int>> rowClasses;  // per row, per glyph: class id or -1
  int32_t classCount = 0;
};

GlyphClassEvidence glyphClasses(const cv::Mat& page, const SurfaceEvidence& evidence);
// Boxes of glyph-sized ink away from the page margins, in label order.
std::vector<cv::Rect> protectedInkBoxes(const cv::Mat& page, double glyphHeight);

// ---- Rigid text band ------------------------------------------------------------------

struct RigidTextBand {
  SurfaceRow row;
  cv::Mat curve;  // CV_64F column; empty: the band moves nothing
  double centerY = 0.0;
  double halfHeight = 0.0;
  double strength = 0.0;
  double centerSpread = 0.0;
  double residualSpread = 0.0;
  double validationBefore = 0.0;
  double validationAfter = 0.0;
  int32_t degree = 0;
  int32_t splineCoefficients = 0;  // 0: `curve` is a polynomial in 2x / W - 1
  bool pairValidated = false;
  bool slopeRefined = false;
  double slopeCostBefore = 0.0;
  double slopeCostAfter = 0.0;
  double extension = 0.0;
  double supportLeft = -1.0;
  double supportRight = -1.0;
  double supportFade = 0.0;
  std::vector<cv::Rect> protectedBoxes;
};

struct StrokeSlope {
  double x0 = 0.0;
  double x1 = 0.0;
  double dy = 0.0;
  int32_t glyph = 0;
};

struct SameGlyphPair {
  double firstX = 0.0;
  double secondX = 0.0;
  double centerOffset = 0.0;
  int32_t shapeClass = 0;
};

// The four non-zero terms (index, weight) of a uniform cubic B-spline with n
// coefficients on [left, right]; none for fewer than four coefficients.
std::vector<std::pair<int, double>> rowSplineBasis(double x, double left, double right, int n);
double rowSplineValue(const cv::Mat& coefficients, double x, double left, double right);
double bandValue(const RigidTextBand& band, double x, double width);
double bandShift(const RigidTextBand& band, double x, double width);
std::vector<cv::Point2d> bandCenter(const SurfaceRow& row, int fold);
std::vector<SameGlyphPair> sameGlyphPairs(const SurfaceRow& row, const std::vector<int>* classes);
// Population spread of a row's cubic trend at its points, in 1000-px units.
inline double trendSpread(const std::vector<cv::Point2d>& points, double width) {
  return cubicSpread(points, width) * 1000.0 / width;
}

// ---- Established row audit --------------------------------------------------------

struct EstablishedRowAudit {
  int32_t rows = 0;
  int32_t defects = 0;
  std::string report;
};

// Counts the established rows a candidate grid would damage (an empty
// candidate counts the rows that are bent or tilted already).
EstablishedRowAudit auditEstablishedTextRows(const cv::Mat& page, const cv::Mat& establishedGrid,
                                             const cv::Mat& candidateGrid);

// ---- Native envelope row repair ---------------------------------------------------

// Straightens visibly bent or tilted long rows of a render (at least 600 px
// wide) by translating their glyph envelopes vertically; the mesh moves
// nothing sideways.
TextLineRefinement refineNativeEnvelopeRows(const cv::Mat& page);

}  // namespace varnel::bookscan
