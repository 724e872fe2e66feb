#pragma once

// Page slots of a spread geometry for the single-page mode, and the engine
// calls the book view model makes, behind one seam so tests can script them.

#include <QImage>
#include <QString>

#include "services/BookScanService.h"

// Which page of a spread to keep when one page is wanted.
struct BookSinglePageChoice {
    int page = -1; // page slot, -1 none
    int side = -1; // 0 left, 1 right, -1 none
    QString reason = QStringLiteral("invalid-geometry");
    double leftScore = 0.0;
    double rightScore = 0.0;
};

class BookSinglePageSelection {
public:
    using Geometry = BookScanService::PageSplitResult;

    // The engine's choice of a page for `requestedSide` (-1 automatic).
    static BookSinglePageChoice select(const Geometry& geometry, int requestedSide);
    // Copies the six per-page members of slot `sourceIndex` of `source` into
    // slot `targetIndex` of `target` (any index but 0 means slot 1).
    static void replacePage(Geometry& target, int targetIndex, const Geometry& source, int sourceIndex);
    // The spread reduced to page `page`, moved into slot 0.
    static Geometry singleGeometry(const Geometry& spread, int page);
    // An edited single page put back into the spread at `page`.
    static Geometry reviewGeometry(const Geometry& spread, const Geometry& edited, int page);
};

// Detection and processing of book photos. Every call may run on a pool
// thread; the implementation serialises what must not overlap.
class BookPageEngine {
public:
    using Geometry = BookScanService::PageSplitResult;
    using Result = BookScanService::BookProcessResult;

    virtual ~BookPageEngine() = default;
    virtual Geometry detectPages(const QImage& photo, int layout, bool preview) = 0;
    virtual void detectPictureRegions(const QImage& photo, Geometry& geometry) = 0;
    virtual Result processBook(const QImage& photo, int layout, const Geometry* geometry) = 0;
    virtual Result processBookAutomatically(const QImage& photo, int layout, bool bilevel8, bool preserveStamps,
                                            bool removeFingers)
        = 0;
    virtual Result processIllustratedBook(const QImage& photo, const Geometry& geometry, bool bilevel8,
                                          bool preserveStamps, bool removeFingers)
        = 0;
    // A geometry saved with an earlier run of `photo`, fitted to it again.
    virtual Geometry prepareGeometry(const QImage& photo, const Geometry& saved, bool refinePictures)
    {
        Q_UNUSED(photo)
        Q_UNUSED(refinePictures)
        return saved;
    }
};
