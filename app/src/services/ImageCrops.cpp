#include "services/ImageCrops.h"

#include "folica/folica_imaging.h"
#include "utils/FolicaImageRef.h"

namespace capture_detail {

namespace {

// Repairs the crop's edges and brings it back in `format`; consumes `crop`.
QImage repairedCrop(folica_image* crop, QImage::Format format)
{
    if (!crop)
        return {};
    const FolicaImageRef owned = FolicaImageRef::adopt(crop);
    return FolicaImageRef::toQImage(folica_edge_repair(owned.get()), format);
}

} // namespace

QImage perspectiveCrop(const QImage& image, const QPolygonF& polygon)
{
    if (polygon.size() != 4 || image.isNull())
        return image.copy();
    const FolicaImageRef source = FolicaImageRef::fromQImage(image);
    if (!source)
        return {};
    folica_point2f corners[4];
    for (int i = 0; i < 4; ++i) {
        corners[i].x = static_cast<float>(polygon[i].x());
        corners[i].y = static_cast<float>(polygon[i].y());
    }
    return repairedCrop(folica_crop_perspective(source.get(), corners, 0, 0), image.format());
}

QImage rectangleCrop(const QImage& image, const QRectF& rect)
{
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return image.copy();
    const QRect area = rect.toRect().intersected(image.rect());
    if (area.isEmpty())
        return image.copy();
    const FolicaImageRef source = FolicaImageRef::fromQImage(image);
    if (!source)
        return {};
    return repairedCrop(folica_crop_rect(source.get(), area.x(), area.y(), area.width(), area.height()),
                        image.format());
}

} // namespace capture_detail
