#pragma once

// Documents found in a camera image, as the detector reports them and the
// view models hand them on to the capture processor.

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPolygonF>
#include <QRectF>

struct DetectionResult {
    bool valid = false;
    // At most four points in the pixel coordinates of the searched image,
    // in the library's order (top-left, top-right, bottom-right, bottom-left).
    QPolygonF corners;
    QRectF boundingRect;
    float confidence = 0.0f;
    // The perspective-corrected document; only when a crop was asked for and
    // exactly four corners were found.
    QImage cropped;

    void clear() { *this = DetectionResult(); }
};

struct MultiDetectionResult {
    QList<DetectionResult> regions;
};

Q_DECLARE_METATYPE(DetectionResult)
Q_DECLARE_METATYPE(MultiDetectionResult)
