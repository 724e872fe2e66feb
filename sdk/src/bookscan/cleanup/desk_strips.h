#pragma once

// Desk left inside a page that was taken from the paper area of a photo.

#include "varnel/bookscan/book_records.h"

namespace varnel::bookscan {

// A page taken from the paper area is held by its four corners, so where its
// edge curls in between them the flattened page keeps a strip of the desk
// along its border. Paints such strips with the page's paper colour and takes
// them out of the coverage, so that effects render them as blank paper.
// Returns the share of the page's pixels painted (0 when nothing was).
double paintDeskStrips(DewarpResult& page);

// The outermost pixels of a flattened page straddle its edge, which the photo
// shows blurred over a few pixels against the desk; binarised, that seam
// becomes a black line along the border. Where the page's first pixels darken
// steadily towards the border from paper just inside, they are painted with
// that paper and taken out of the coverage. Print cut by the border is dark
// inside as well and stays. Returns the share of the page's pixels painted.
double paintBorderSeam(DewarpResult& page);

}  // namespace varnel::bookscan
