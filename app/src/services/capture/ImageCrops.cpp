#include "services/capture/ImageCrops.h"

#include "folica/folica_imaging.h"

namespace capture_detail {

namespace {

// Repairs the crop's edges; consumes `crop`. Empty when either step failed.
FolicaImageRef repaired(folica_image* crop)
{
    if (!crop)
        return {};
    const FolicaImageRef owned = FolicaImageRef::adopt(crop);
    return FolicaImageRef::adopt(folica_edge_repair(owned.get()));
}

Crop libraryCrop(folica_image* crop, QImage::Format format)
{
    Crop result;
    result.handle = repaired(crop);
    result.format = format;
    return result;
}

Crop unchanged(const QImage& image)
{
    Crop result;
    result.image = image.copy();
    result.format = image.format();
    return result;
}

} // namespace

QImage Crop::toImage() const
{
    if (!handle)
        return image;
    QImage pixels = FolicaImageRef::copyImage(handle.get());
    if (!pixels.isNull() && format != QImage::Format_Invalid && pixels.format() != format)
        pixels = pixels.convertToFormat(format);
    return pixels;
}

Crop perspectiveCropInLibrary(const QImage& image, const QPolygonF& polygon)
{
    if (polygon.size() != 4 || image.isNull())
        return unchanged(image);
    return perspectiveCropInLibrary(image, FolicaImageRef::fromQImage(image), polygon);
}

Crop perspectiveCropInLibrary(const QImage& image, const FolicaImageRef& source, const QPolygonF& polygon)
{
    if (polygon.size() != 4 || image.isNull())
        return unchanged(image);
    if (!source)
        return {};
    folica_point2f corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i].x = static_cast<float>(polygon[i].x());
        corners[i].y = static_cast<float>(polygon[i].y());
    }
    return libraryCrop(folica_crop_perspective(source.get(), corners, 0, 0), image.format());
}

Crop rectangleCropInLibrary(const QImage& image, const QRectF& rect)
{
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return unchanged(image);
    const QRect area = rect.toRect().intersected(image.rect());
    if (area.isEmpty())
        return unchanged(image);
    const FolicaImageRef source = FolicaImageRef::fromQImage(image);
    if (!source)
        return {};
    return libraryCrop(folica_crop_rect(source.get(), area.x(), area.y(), area.width(), area.height()),
                       image.format());
}

QImage perspectiveCrop(const QImage& image, const QPolygonF& polygon)
{
    return perspectiveCropInLibrary(image, polygon).toImage();
}

QImage rectangleCrop(const QImage& image, const QRectF& rect)
{
    return rectangleCropInLibrary(image, rect).toImage();
}

} // namespace capture_detail
