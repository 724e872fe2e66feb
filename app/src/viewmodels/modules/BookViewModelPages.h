#pragma once

// Page slots of a spread geometry for the single-page mode, and the engine
// calls the book view model makes, behind one seam so tests can script them.

#include <QImage>
#include <QString>

#include <memory>

#include "services/book/BookScanService.h"

class BookSinglePageSelection {
public:
    using Geometry = BookScanService::PageSplitResult;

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
    // `singlePageSide`: the side a single-page capture keeps (-1 left to the
    // single-page choice); no value when every page is saved.
    virtual Result processBook(const QImage& photo, int layout, const Geometry* geometry,
                               std::optional<int> singlePageSide)
        = 0;
    virtual Result processBookAutomatically(const QImage& photo, int layout, bool bilevel8, bool preserveStamps,
                                            bool removeFingers, std::optional<int> singlePageSide)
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

// Detection and processing of `service`.
std::unique_ptr<BookPageEngine> makeBookServicePageEngine(BookScanService* service);
