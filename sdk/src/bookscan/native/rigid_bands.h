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
