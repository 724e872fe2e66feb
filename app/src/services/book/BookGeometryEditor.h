#pragma once

#include "services/book/BookScanService.h"

#include <QPolygonF>
#include <QSize>

// The page-range editor behind the geometry dialog: the engine's editor holds
// every geometric rule, this class keeps its state and last result and
// converts to and from the application's geometry. Copies are complete
// snapshots, which the canvas uses as its undo history.
class BookGeometryEditor {
public:
    BookGeometryEditor();
    BookGeometryEditor(QSize imageSize, const BookScanService::PageSplitResult& geometry);
    BookGeometryEditor(const BookGeometryEditor& other);
    BookGeometryEditor& operator=(const BookGeometryEditor& other);
    ~BookGeometryEditor();

    BookScanService::PageSplitResult geometry() const;
    bool doublePage() const;
    bool hasDetectedGeometry() const;
    QPolygonF outer() const;
    QPolygonF spine() const;
    QPolygonF gutterCenter() const;
    QPolygonF outline(int page) const;
    QPolygonF handles() const;
    void moveHandle(int handle, const QPointF& point, bool interactive);
    void straightenEdge(int handle);

    // The user text for an engine editor status code.
    static QString statusMessage(const QString& status);

private:
    struct Impl;
    Impl* d;
};
