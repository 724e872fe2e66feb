#pragma once

// The archive a page-range review leaves beside the preserved photo
// (photo + ".bookscan-review.json"), written once per photo content.

#include "services/book/BookScanService.h"
#include "model/BookScanParams.h"

#include <QString>

// `origin` is "fresh-detection", "capture-only-shutdown" or "saved-geometry".
// Returns true when afterwards both the review record and the processing
// record (a copy of the review record when none existed) are in place; false
// when the photo cannot be hashed, a review record of other content or of
// unreadable size is in the way, or a write fails.
bool saveBookReviewRecord(const QString& originalPath, const BookScanParams& params,
                          const BookScanService::PageSplitResult& geometry, const QString& modelDirectory,
                          const QString& origin);
