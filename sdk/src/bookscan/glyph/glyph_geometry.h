#pragma once

// Stage folder glyph/: glyph geometry, the last text stage of the dewarper.
// In: a 1600-column dewarped page and its side. Out: a TextLineRefinement from
// glyphs matched against system-font references (glyph atlas), with the
// displacement field limited so the sampling map never folds. The native
// observations reuse its glyph measurement.

// Text-line refinement of a dewarped page from glyphs matched against the
// system fonts: the last text-geometry stage of the dewarper.

#include <vector>

#include <opencv2/core.hpp>

#include "bookscan/glyph/glyph_fields.h"
#include "varnel/bookscan/text_line_refinement.h"

namespace varnel::bookscan {

// `page`: BGR8, exactly 1600 columns, 640..4000 rows. `side`: +1 left-hand
// page (gutter right), -1 right-hand page (gutter left), 0 unknown. Never
// throws for weak evidence: the refinement is then unapplied with a note.
TextLineRefinement refineGlyphGeometry(const cv::Mat& page, int side);

// One sample of a row model at page column x.
RowField::Column rowColumn(const RowField& row, double x, int side);

// Fills `field` (CV_32FC2, 1600 columns) from the sampled row fields of a page
// `pageRows` high; returns the largest displacement length.
double assembleGlyphField(cv::Mat& field, int pageRows, int side, const std::vector<RowField>& rows);

}  // namespace varnel::bookscan
