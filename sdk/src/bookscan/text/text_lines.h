#pragma once

// Stage folder text/: text rows of a dewarped page render.
// In: a rendered BGR page (1000 or 1600 columns). Out: text rows, their fits
// and a TextLineRefinement (a correction field with its verdict), the
// comparison of two candidate grids and the joint text surface; also the
// flatness measure of printed lines, and the page sheet fitted to all of a
// photographed page's text (page_sheet.h). Pure functions; only checkpoints
// throw.

// Text stages of the book engine that run on a dewarped page render: the
// text-row finder, the row fits and measures they all share, the baseline
// text-line field, the text-line refinement driver with its passes and the
// supported-row retention, the comparison of candidate grids and the joint
// text surface. The dewarper calls refineTextLines (1000-px renders),
// compareTextGeometry and refineJointTextSurface (1600-px renders); the rest
// is exposed here for the rigid text-band stage and for the tests.
//
// Every function is pure: no state survives a call, so the dewarper may run
// two refinements at once on different renders. Refusals are values (a flag
// and a reason in the returned record); only the processing control's
// ProcessingStopped and OpenCV / allocation failures escape.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "varnel/bookscan/text_line_refinement.h"

namespace varnel::bookscan {

using TextRow = std::vector<cv::Point2d>;
using TextRowList = std::vector<TextRow>;

// ---- Row fits and measures ------------------------------------------------

// The text-row fields move page content by at most this share of the page
// height. Rows of a book page bowed by two or three glyph heights across its
// width (50-70 px on a 1000 x 1200 render) need 2.5-3.6 %; at 2 % such pages
// kept most of their bow. The held-out rows still guard every correction.
constexpr double kRowFieldBudget = 0.04;

// Interpolating quantile (0 for an empty list).
double quantile(std::vector<double> values, double q);
// Weighted polynomial least squares (the weights multiply the equations).
// Fewer points than unknowns, a short non-empty weight list or a failed
// solve give an empty Mat.
cv::Mat fit(const std::vector<double>& xs, const cv::Mat& targets, int degree,
            const std::vector<double>& weights);
cv::Mat rowFit(const TextRow& row, double width, int degree);
// The row's cubic minus its own best straight line; empty when the cubic fails.
cv::Mat curvature(const TextRow& row, double width);
cv::Mat robustBaselineFit(const TextRow& row, double width, int degree);
// Horner value of a coefficient column (0 for an empty one).
double polyValue(const cv::Mat& coefficients, double x);
double bendRms(const TextRow& row, double width);
double cubicSpread(const TextRow& row, double width);
// Fixed notation with six decimals, independent of the C locale.
std::string fixed6(double value);
// Smooth step (3 - 2t) t^2 of t clamped to [0, 1].
inline double smoothStep(double t) {
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return (3.0 - 2.0 * t) * t * t;
}
// Mean y of a row's points (0 for an empty row).
double meanRowY(const TextRow& row);
// Binarised ink (Otsu, ink 255) of a BGR page labelled into 8-connected
// components with their statistics; returns the label count.
int inkComponents(const cv::Mat& page, cv::Mat& labels, cv::Mat& stats);
// Marks the components of text size (index = label) and collects the
// heights of those that can stand for a glyph.
std::vector<uchar> glyphSizeComponents(const cv::Mat& stats, int count, std::vector<double>& heights);

// ---- Text rows ---------------------------------------------------------------

// Rows of running text on a BGR page 1000 columns wide (narrower than 984
// columns is refused with an OpenCV error). `note` is written only when a
// column gutter is found.
TextRowList textRows(const cv::Mat& page, std::string& note, bool baselineMode);
TextRowList globalTextRows(const cv::Mat& page, std::string& note);
// The blank gutter between two columns of running text on a BGR page at
// least 1000 columns wide, such as the one that makes the row finder refuse
// a page: the widest run at least `minWidth` in 1000 columns wide, sought
// along lines that lean by up to `maxSlant` columns per row; none where
// some lean shows two such runs (three columns of text), or where the print
// read against its own surroundings (pale print beside dark) shows none
// there. `top` and `bottom` are its x on the first and the last row of the
// page.
struct TextGutter {
  bool found = false;
  double top = 0.0, bottom = 0.0;
};
TextGutter runningTextGutter(const cv::Mat& page, int minWidth, double maxSlant);
// The note of a page the row finder refuses for its columns.
extern const char* const kColumnGutterNote;
// The blank run of columns [left, right) between two columns of running
// text on a 1000-px render, as the row finder sees it (upright); left is -1
// where there is none, or more than one (three columns of text).
struct ColumnGap {
  int left = -1, right = -1;
};
ColumnGap textColumnGap(const cv::Mat& page);
// A row's y at x: ends held, linear in between (points in ascending x).
double rowYAt(const TextRow& row, double x);

// Running-text test of a column band, on the values the row finder computed.
struct RunningTextTest {
  const std::vector<float>& colsum;  // glyph ink per column over the band rows
  double threshold;                  // gutter threshold, at least 1
  double glyphHeight;                // median glyph height
  const cv::Mat& band;               // CV_32F 0/1 glyph mask rows of the band
  bool operator()(int a, int b) const;
};
// Strip peak order: value descending, equal values keep their order.
void orderPeaks(std::vector<std::pair<int, float>>& peaks);

// ---- Meshes --------------------------------------------------------------------

// Output positions of source points under a vertical residual mesh.
std::vector<cv::Point2d> throughResidualMesh(const std::vector<cv::Point2d>& points,
                                             const cv::Mat& mesh, cv::Size size);
// Bilinear reading of a CV_32FC2 grid at (u, v) in [0, 1]^2 (clamped).
cv::Point2d meshRead(const cv::Mat& mesh, double u, double v);
// Newton inversion of a grid; false where it folds, mirrors or diverges.
bool qualityInvert(const cv::Mat& mesh, cv::Point2d target, cv::Point2d& uv);
// The 81 x 65 identity residual mesh.
cv::Mat identityResidual();
// Bilinear mesh sample (float weights); an empty mesh is the identity.
cv::Point_<float> residualAt(const cv::Mat& mesh, double u, double v);

// ---- Text geometry comparison ---------------------------------------------------

struct TextGeometryComparison {
  bool accepted = false;
  int32_t sharedRows = 0;
  double medianBefore = 0.0;
  double medianAfter = 0.0;
  double p90Before = 0.0;
  double p90After = 0.0;
  std::string reason;
};

TextGeometryComparison compareTextGeometry(const cv::Mat& page, const cv::Mat& renderGrid,
                                           const cv::Mat& referenceGrid,
                                           const cv::Mat& candidateGrid);

// ---- Joint text surface ------------------------------------------------------------

struct SurfaceGlyph {
  double x = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  int32_t row = 0;
};

struct SurfaceRow {
  std::vector<SurfaceGlyph> glyphs;
  double y = 0.0;
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
};

struct SurfaceEvidence {
  std::vector<SurfaceRow> rows;
  double glyphHeight = 0.0;
};

SurfaceEvidence surfaceEvidence(const cv::Mat& page);
// The parts the evidence is built from, for stages that read them more than
// once on one page: the rows of the page reduced to 1000 px wide, and the
// closed Otsu ink with its 8-connected components (the count returned).
TextRowList surfaceLines(const cv::Mat& page);
int surfaceInk(const cv::Mat& page, cv::Mat& mask, cv::Mat& labels, cv::Mat& stats);
SurfaceEvidence surfaceEvidence(const cv::Mat& page, const TextRowList& lines, const cv::Mat& stats, int count);

// The tapered 14 x 40 cubic B-spline field of the joint text surface. The fit
// builds its equations from `terms`, the evaluator sums the same terms.
struct SurfaceBasis {
  static constexpr int kCoefficients = 560;
  // Sixteen (coefficient index, factor) pairs of d(u, v), taper included.
  static void terms(double u, double v, int index[16], double factor[16]);
  static double value(const cv::Mat& coefficients, double u, double v);
};

cv::Mat fitSurface(const SurfaceEvidence& evidence, cv::Size page, int parity);
void surfaceMeshRow(cv::Mat& mesh, cv::Size page, const cv::Mat& coefficients, int r);
cv::Mat surfaceMesh(const cv::Mat& coefficients, cv::Size page);
bool safeSurfaceMesh(const cv::Mat& mesh, cv::Size page, double glyphHeight, double& displacement);

struct SurfaceScore {
  double medianBefore = 0.0;
  double medianAfter = 0.0;
  double p90Before = 0.0;
  double p90After = 0.0;
  int32_t rows = 0;
  int32_t glyphs = 0;
  std::string reason;
  bool accepted = false;
};

SurfaceScore scoreSurface(const SurfaceEvidence& evidence, cv::Size page,
                          const cv::Mat& coefficients, int parity, const cv::Mat& mesh);

TextLineRefinement refineJointTextSurface(const cv::Mat& page);

// ---- Baseline text-line field ---------------------------------------------------------

struct CrossRowCurvatureEvidence {
  int verdict = 0;  // 0 none, 1 withheld rows bend with the field, 2 against it
  int supportingRows = 0;
  double medianCorrelation = 0.0;
  std::vector<double> observedRms;
  std::vector<double> predictedRms;
  std::vector<double> correlations;
};

TextLineRefinement baselineTextLines(const cv::Mat& page, CrossRowCurvatureEvidence* evidence,
                                     bool globalRows);

// ---- Glyph observations and row tests ---------------------------------------------------

struct ObservedGlyphs {
  double glyphHeight = 0.0;
  cv::Mat mask;  // CV_8U, 1 on kept glyph-size components
};

struct GlyphProfileTracks {
  std::vector<cv::Point2d> centre;
  std::vector<cv::Point2d> upper;
  std::vector<cv::Point2d> lower;
  std::vector<cv::Point2d> top;
  std::vector<cv::Point2d> bottom;
  std::vector<double> mass;
};

ObservedGlyphs observedGlyphs(const cv::Mat& page);
GlyphProfileTracks glyphProfiles(const TextRow& row, const ObservedGlyphs& glyphs,
                                 const TextRowList& rows, bool singleColumn);

std::vector<double> regionalRms(const TextRow& row, double width);
bool localNondegrading(const TextRow& reference, const TextRow& tested, double width,
                       double tolerance);
bool rowRetainsPrior(const TextRow& reference, const TextRow& tested, double width);
bool rowImprovesPrior(const TextRow& reference, const TextRow& tested, double width);
bool projectAnchoredColumn(std::vector<double>& values, const std::vector<bool>& anchored,
                           double lo, double hi);

// Graded retention halves a harmed row's weight down to 0.125, then drops
// it; strict retention drops it at once.
double demotedRetainWeight(double weight, bool graded);

TextLineRefinement retainSupportedRows(const cv::Mat& page, TextLineRefinement prior,
                                       TextLineRefinement candidate, bool graded);

// ---- Row profiles ------------------------------------------------------------------------

// One observed text row of a pass. The observed-row stage fills the folds,
// the points, the correction (`profile`), its weight (`strength`) and
// `localCheck` (a long curved row); the profile passes leave the folds empty.
struct LocalRow {
  std::vector<cv::Point2d> evenPoints;
  std::vector<cv::Point2d> oddPoints;
  std::vector<cv::Point2d> points;
  cv::Mat profile;
  double meanY = 0.0;
  double minY = 0.0;
  double maxY = 0.0;
  double left = 0.0;
  double right = 0.0;
  double strength = 0.0;
  bool localCheck = false;
};

double profileValue(const cv::Mat& profile, double x, double width);
// Rows sorted by meanY.
cv::Mat rowProfileField(const std::vector<LocalRow>& rows, int height, int width);
// Whether the field's largest magnitude stays within the pass's limit.
bool profileFieldWithin(const cv::Mat& field, double limit);
cv::Mat rowProfileMesh(const cv::Mat& field, const cv::Mat& passMesh, int height, int width);
TextLineRefinement applyRowProfiles(const cv::Mat& page, const TextLineRefinement& current,
                                    std::vector<LocalRow> rows, const cv::Mat& passMesh,
                                    double limit, bool graded, const std::string& tag,
                                    const std::string& noteSuffix);
TextLineRefinement refineSharedProfiles(const cv::Mat& page, TextLineRefinement current);
TextLineRefinement refineAdaptiveProfiles(const cv::Mat& page, TextLineRefinement current);

// ---- Observed rows and the single pass ------------------------------------------------------

// Correction field of weighted rows composed over an 81 x 65 input mesh into
// a 321 x 65 candidate; false with the reason when anchors cannot be met.
bool composeObservedRowMesh(const std::vector<LocalRow>& rows, const cv::Mat& inputMesh,
                            double width, double height, cv::Mat& candidate, std::string& reason);
struct ObservedRowMeshMeasure {
  double displacement = 0.0;
  bool boundsOk = false;
  bool slopeOk = false;
};
ObservedRowMeshMeasure measureObservedRowMesh(const cv::Mat& candidate, double height);

TextLineRefinement refineObservedRows(const cv::Mat& page, TextLineRefinement input,
                                      bool longRows, bool followUp);
// The same on rows already found on the page (`textRows` with baseline mode).
TextLineRefinement refineObservedRowList(const cv::Mat& page, const TextRowList& rows,
                                         TextLineRefinement input, bool longRows, bool followUp);

using BaselineStage =
    std::function<TextLineRefinement(const cv::Mat&, CrossRowCurvatureEvidence*, bool)>;
using ObservedRowStage =
    std::function<TextLineRefinement(const cv::Mat&, TextLineRefinement, bool, bool)>;

TextLineRefinement trackedTextLines(const cv::Mat& page, bool longRows, bool followUp,
                                    const BaselineStage& baseline = baselineTextLines,
                                    const ObservedRowStage& observed = refineObservedRows);
TextLineRefinement refineTextLinesSinglePass(const cv::Mat& page, bool followUp);
// The driver on one block of running text.
TextLineRefinement refineRunningText(const cv::Mat& page);
// A page set in two columns, which `refineRunningText` refused: each column
// refined on a render of its own, the two fields joined across the gutter.
// Not applied (with `refused`'s note and the reason) where neither column
// is corrected or the page has no single gutter.
TextLineRefinement refineTextColumns(const cv::Mat& page, const TextLineRefinement& refused);
TextLineRefinement refineTextLines(const cv::Mat& page);

// ---- Row levelling -----------------------------------------------------------------

// The rows of a flattened page render (any width from 200 px; the dewarper
// passes the sampled page reduced to at most 1600 px) turned level: each
// printed line's slope is measured, spread smoothly over the page (down it
// and across it, so that a curled corner is turned on its own) and undone by
// a vertical field held within the page edges (a 321 x 65 mesh whose border
// is the identity). Applied only where the levelled render measures clearly
// less tilt, as many lines and no more bow; otherwise the note says why not.
TextLineRefinement levelTextRows(const cv::Mat& page);

}  // namespace varnel::bookscan
