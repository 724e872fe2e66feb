#pragma once

// The two crops of a captured frame, each followed by the library's edge
// repair. Shared by the capture processor and the document detector.

#include <QImage>
#include <QPolygonF>
#include <QRectF>

namespace capture_detail {

// Crops only an exactly four-point polygon (top-left, top-right,
// bottom-right, bottom-left) of a non-null image, else returns a copy.
// The crop comes back in the input's format; null when the library fails.
QImage perspectiveCrop(const QImage& image, const QPolygonF& polygon);

// The rectangle rounded like QRectF::toRect and clipped to the image; an
// empty rectangle or intersection gives a copy of the image.
QImage rectangleCrop(const QImage& image, const QRectF& rect);

} // namespace capture_detail
