#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QTransform>

class QPainter;

// Paints detected regions over a frame: a dimming mask outside them, their
// outlines and, optionally, a numbered badge each. The path arithmetic runs
// once per setContours; painting only maps the stored paths.
class AutoCropOverlay {
public:
    void setContours(const QList<QPolygonF>& contours, const QSize& imageSize, bool numbered);
    void paint(QPainter& painter, const QTransform& transform, const QRectF& target, const QColor& accent) const;

    const QPainterPath& unionPath() const { return m_unionPath; }
    const QList<QPolygonF>& contours() const { return m_contours; }
    const QPainterPath& outsidePath() const { return m_outsidePath; }
    bool isNumbered() const { return m_numbered; }

private:
    QList<QPolygonF> m_contours;
    QPainterPath m_imageRectPath;
    QPainterPath m_outsidePath;
    QPainterPath m_unionPath;
    bool m_numbered = false;
};
