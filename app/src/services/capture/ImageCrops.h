#pragma once

// The two crops of a captured frame, each followed by the library's edge
// repair. Shared by the capture processor and the document detector.

#include <QImage>
#include <QPolygonF>
#include <QRectF>

#include "utils/FolicaImageRef.h"

namespace capture_detail {

// A crop as the library made it, brought back to a QImage only when its
// pixels are needed; the capture pipeline hands the handle straight on to
// the colour modes.
struct Crop {
    QImage image;          // set when no library crop was made
    FolicaImageRef handle; // set when the library cropped
    QImage::Format format = QImage::Format_Invalid;

    bool isNull() const { return image.isNull() && !handle; }
    // The pixels in the input's format; null when the library failed.
    QImage toImage() const;
};

// The same crops as below, leaving a library result in the library.
Crop perspectiveCropInLibrary(const QImage& image, const QPolygonF& polygon);
// The same from a library copy of `image` made once for several crops.
Crop perspectiveCropInLibrary(const QImage& image, const FolicaImageRef& source, const QPolygonF& polygon);
Crop rectangleCropInLibrary(const QImage& image, const QRectF& rect);

// Crops only an exactly four-point polygon (top-left, top-right,
// bottom-right, bottom-left) of a non-null image, else returns a copy.
// The crop comes back in the input's format; null when the library fails.
QImage perspectiveCrop(const QImage& image, const QPolygonF& polygon);

// The rectangle rounded like QRectF::toRect and clipped to the image; an
// empty rectangle or intersection gives a copy of the image.
QImage rectangleCrop(const QImage& image, const QRectF& rect);

} // namespace capture_detail
