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

}  // namespace varnel::bookscan
