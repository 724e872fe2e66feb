#pragma once

// The crop region the user draws on the live preview, in the captured
// image's pixel coordinates.

#include <QMetaType>
#include <QPolygonF>

struct SelectionRegion {
    enum Type {
        None = 0,
        Rectangle = 1, // four corners
        Polygon = 2,   // the clicked points
    };

    Type type = None;
    QPolygonF polygon;
};

Q_DECLARE_METATYPE(SelectionRegion)
