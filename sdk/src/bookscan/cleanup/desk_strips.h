#pragma once

// Desk left inside a flattened page along its border.

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// A page is held by its four corners, so where its edge curls in between
// them (a curled foot, a corner lifted off the book) the flattened page
// keeps a strip of the desk or of the book's board along its border. Paints
// such strips with the page's paper colour and takes them out of the
// coverage, so that effects render them as blank paper. A page read from the
// paper area ends where the paper stands out from the desk, so a deep wedge
// at its border is desk; one read from another outline (the book's, the
// print's) may end across a shadow lying on the paper, and a wedge holding
// print is left as it is (readFromPaperArea false).
// Returns the share of the page's pixels painted (0 when nothing was).
double paintDeskStrips(DewarpResult& page, bool readFromPaperArea = true);

// A page lying on the book's other pages is often held with their stacked
// edges beside its own: a bright band along the border, then the dark line
// of the top sheet's edge, then the page, shaded where it bends into the
// gutter. Binarised, that line runs down the border in black. Where such a
// line runs on along a border, the band and the line are painted with the
// page beside them and taken out of the coverage. Returns the share of the
// page's pixels painted.
double paintPageEdgeLine(DewarpResult& page);

// The outermost pixels of a flattened page straddle its edge, which the photo
// shows blurred over a few pixels against the desk; binarised, that seam
// becomes a black line along the border. Where the page's first pixels darken
// steadily towards the border from paper just inside, they are painted with
// that paper and taken out of the coverage. Print cut by the border is dark
// inside as well and stays. A page of a spread split at its gutter has no
// desk on that side: there a seam as dark as ink and of the paper's hue is a
// printed rule that the split cuts lengthwise, and stays; the fold's shade
// or a ribbon lying in the gutter is painted as a seam. Returns the share of
// the page's pixels painted.
enum class GutterSide { none, left, right };
double paintBorderSeam(DewarpResult& page, GutterSide gutter = GutterSide::none);

}  // namespace varnel::bookscan
