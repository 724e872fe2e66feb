#pragma once

#include <QMetaType>
#include <QObject>
#include <QPolygonF>

// The crop region edited on the live preview: its corners are frame pixels;
// a finished four-corner region runs top-left, top-right, bottom-right,
// bottom-left.
struct SelectionRegion {
    Q_GADGET
public:
    enum Type { None = 0, Rectangle = 1, Polygon = 2 };
    Q_ENUM(Type)

    Type type = None;
    QPolygonF polygon;
};

Q_DECLARE_METATYPE(SelectionRegion)
