#pragma once

// Stage folder bands/: row-level repairs after the page-wide text fields.
// In: a dewarped page render with the established and candidate grids.
// Out: a TextLineRefinement from rigid ink bands or envelope rows, and the
// row guard and audit verdicts that decide whether a candidate may replace
// the established grid. Builds on the row fits of text/.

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
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/text/text_flatness.h"
#include "bookscan/text/text_lines.h"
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
// The same from the page's surface evidence and ink, already found.
SurfaceEvidence assembledEvidence(const SurfaceEvidence& base, const PageInk& ink, bool keepRowExtents);
// The row's top and bottom as the medians of its glyphs, y their middle.
void settleRowLine(SurfaceRow& row);
// Merges rows that show one printed line (twice found or broken at a gap)
// and sorts the rows by y.
void deduplicateSurfaceRows(SurfaceEvidence& evidence);

// ---- Glyph classes and protected ink ------------------------------------------------

struct GlyphClassEvidence {
  std::vector<std::vector<int>> rowClasses;  // per row, per glyph: class id or -1
  int32_t classCount = 0;
};

GlyphClassEvidence glyphClasses(const cv::Mat& page, const SurfaceEvidence& evidence);
GlyphClassEvidence glyphClasses(const SurfaceEvidence& evidence, const PageInk& ink);
// Boxes of glyph-sized ink away from the page margins, in label order.
std::vector<cv::Rect> protectedInkBoxes(const cv::Mat& page, double glyphHeight);
std::vector<cv::Rect> protectedInkBoxes(const cv::Mat& page, double glyphHeight, const PageInk& ink);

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

// ---- Band curve fits ------------------------------------------------------------------------

// Penalised spline through points with same-glyph pair constraints; empty
// when a solve fails.
cv::Mat fitRowSpline(const std::vector<cv::Point2d>& points, double left, double right, int n,
                     double smoothing, const std::vector<SameGlyphPair>& pairs);
// Spline that keeps every glyph (of the fold's parity, all for fold -1) in a
// strip of envelopeHeight, honouring pairs and stroke slopes.
cv::Mat fitEnvelopeCurve(const SurfaceRow& row, double envelopeHeight, int n, double smoothing,
                         const std::vector<SameGlyphPair>& pairs, const std::vector<StrokeSlope>& slopes,
                         double slopeWeight, int fold);
// The row's band with the best cross-validated curve among candidateCount
// polynomial and spline candidates; an empty curve when none holds.
RigidTextBand fitRigidBand(const SurfaceRow& row, double W, double H, const std::vector<cv::Point2d>* trace,
                           const std::vector<int>* classes, int candidateCount);

// ---- Rigid pass context ---------------------------------------------------------------------

struct RigidBlankBridge {
  size_t firstBand = 0;
  size_t endBand = 0;
  double gapTop = 0.0;
  double gapBottom = 0.0;
  double inkFade = 0.0;
  std::vector<std::pair<double, double>> inkSpans;
};

// What the stage, its passes and every attempt share within one call.
struct RigidPassContext {
  TextLineRefinement passReport;
  std::vector<RigidTextBand> workingBands;
  std::vector<RigidTextBand> fittedBands;
  int fittedBandCount = 0;
  std::vector<double> bandStrengths;
  SurfaceEvidence primaryEvidence;
  cv::Mat page;
  std::vector<cv::Rect> protectedInk;
  std::vector<double> regressedRows;
  bool nativeColumns = false;
  cv::Mat inkIntegral;
  std::vector<double> centerSpreads, residualSpreads;
  std::vector<double> unpairedValidationBefore, unpairedValidationAfter;
  int pairValidatedCount = 0;
  std::vector<double> pairValidationBefore, pairValidationAfter;
  int alternateRowCount = 0;
  int slopeRefinedCount = 0;
  std::vector<double> slopeCostsBefore, slopeCostsAfter;
  std::vector<double> slopeValidationBefore, slopeValidationAfter;
  int reductionPasses = 0;
};

// The stage's starting record: not applied, "skipped: insufficient evidence".
TextLineRefinement rigidDefaultRecord();
// Appends the y of every named band that has a curve to regressedRows and
// returns a copy of the pass report.
TextLineRefinement blameRows(RigidPassContext& context, const std::vector<size_t>& indices);
// Blames the curved bands just above and below y.
TextLineRefinement blameRowsAt(RigidPassContext& context, double y);
// " bands=a,b targets=... outputGap=... shifts=..." for the gap holding (x, y).
std::string rigidGapDescription(const std::vector<RigidTextBand>& bands, double x, double y, double width);

// ---- Blank bridges, mesh scale audit and the band field ------------------------------------

std::vector<RigidBlankBridge> rigidBlankBridges(const std::vector<RigidTextBand>& bands, double H, double W,
                                                double R);

struct RigidScaleAudit {
  double minScale = 10.0, maxScale = 0.0, maxShear = 0.0;
  cv::Point2d minScaleAt, maxScaleAt, maxShearAt;
  int verifiedScaleCells = 0, verifiedShearCells = 0;
  int unsafeScale = 0;
  bool failed = false;
  double blameY = 0.0;
  std::string note;
};

RigidScaleAudit auditRigidMesh(const cv::Mat& mesh, const std::vector<RigidBlankBridge>& bridges,
                               const std::vector<RigidTextBand>& bands, bool nativeColumns, const cv::Mat& page,
                               cv::Mat& inkIntegral);

struct NativeRigidInterval {
  double top = 0.0;
  double bottom = 0.0;
  double shift = 0.0;
  size_t band = 0;
};

double gapRamp(double r);
void protectUntrackedInk(std::vector<RigidTextBand>& bands, const std::vector<cv::Rect>& boxes, cv::Size pageSize,
                         double glyphHeight);
std::vector<NativeRigidInterval> nativeRigidColumn(const std::vector<RigidTextBand>& bands, double x,
                                                   cv::Size pageSize, double glyphHeight);
double rigidBandSourceY(const std::vector<RigidTextBand>& bands, double x, double y, cv::Size pageSize,
                        size_t skipBegin, size_t skipEnd, const std::vector<double>& shifts);

// ---- Band set acceptance and pass control ----------------------------------------------------

TextLineRefinement assembleRigidBands(RigidPassContext& context);
using RigidAttempt = std::function<TextLineRefinement(RigidPassContext&)>;
TextLineRefinement runRigidPass(bool nativeColumns, RigidPassContext& context,
                                const RigidAttempt& attempt = assembleRigidBands);
double scoreRigidPass(const TextLineRefinement& result, const RigidPassContext& context);
TextLineRefinement runRigidPasses(RigidPassContext& context, const RigidAttempt& attempt = assembleRigidBands);

// ---- Ink-rebuilt rows, stroke segments and the stage ------------------------------------------

void rebuildRowsFromInk(SurfaceEvidence& evidence, const cv::Mat& page);
std::vector<cv::Vec4f> detectStrokeSegments(const cv::Mat& page);
// As above, reading only `region` of the page (page coordinates out).
std::vector<cv::Vec4f> detectStrokeSegments(const cv::Mat& page, cv::Rect region);
// The part of a page whose stroke segments the band fit can take for the
// rows of `evidence`; empty when no row is fitted by its strokes.
cv::Rect strokeSegmentRegion(const SurfaceEvidence& evidence, cv::Size pageSize);
std::vector<std::vector<StrokeSlope>> assignStrokeSlopes(const std::vector<cv::Vec4f>& segments,
                                                         const SurfaceEvidence& evidence);

// What the per-row band fit reads: the primary, ink-rebuilt and alternate
// evidence of one page with their glyph classes, the page's 1000-px text rows
// and the stroke slopes of the ink-rebuilt rows.
struct BandRowInputs {
  const SurfaceEvidence& primary;
  const TextRowList& textRows1000;
  double W;
  const GlyphClassEvidence& primaryClasses;
  const SurfaceEvidence& strokeEvidence;
  const GlyphClassEvidence& strokeClasses;
  const std::vector<std::vector<StrokeSlope>>& strokeSlopes;
  const SurfaceEvidence& alternate;
  const GlyphClassEvidence& alternateClasses;
};
// Fits row `index` of the primary evidence: its band goes to bands[index];
// flags[index] becomes 1 when the alternate evidence's band was taken.
void fitBandRow(const BandRowInputs& in, std::vector<uint8_t>& flags, std::vector<RigidTextBand>& bands, int index);

// The stroke segments one rigid pass read, for the next pass on the page
// rendered through that pass's mesh.
struct RigidStrokeCarry {
  cv::Size pageSize;
  std::vector<cv::Vec4f> segments;
  bool valid = false;
};

// Where segments of a page lie on the page rendered through a rigid mesh
// (output rows to source rows, columns kept).
std::vector<cv::Vec4f> carriedStrokeSegments(const std::vector<cv::Vec4f>& segments, const cv::Mat& mesh,
                                             cv::Size pageSize);

// Straightens the rows of a 1600-px render as rigid bands of ink.
TextLineRefinement refineRigidTextBands(const cv::Mat& page);
// As above. With a carry, a pass reads the segments a previous pass left for
// a page of this size instead of detecting them again, and leaves its own,
// moved through its mesh, when it applies one (the carry is emptied when it
// does not).
TextLineRefinement refineRigidTextBands(const cv::Mat& page, RigidStrokeCarry* carry);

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

// ---- Whole-row straightening ------------------------------------------------------

// The narrowest render whose whole rows the field reads: the rows are read
// whole, not glyph by glyph, so a phone's small page (about 500 px across,
// its characters a dozen pixels high) is read as well as the row levelling
// reads it; below that the characters are too small to give a row's course.
inline constexpr int kNarrowestWholeRowPage = 400;

// Brings the centre line of every long row of a render (at least
// kNarrowestWholeRowPage wide), as the whole-row bow reads it, onto its
// straight fit, column by column, so a row's drooping end at the gutter is
// moved as far as it droops; the mesh moves nothing sideways and leaves the
// page's outline.
TextLineRefinement straightenWholeRows(const cv::Mat& page);
// As above, from the rows measureRowFlatness(page, &centres) read, where the
// caller has measured them already.
TextLineRefinement straightenWholeRows(const cv::Mat& page, const TextFlatness& measured,
                                       const std::vector<RowCentreLine>& centres);

}  // namespace varnel::bookscan
