#include "utils/FolicaImageRef.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

int bytesPerPixel(int format)
{
    switch (format) {
    case FOLICA_PIXEL_BGRA: return 4;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: return 3;
    case FOLICA_PIXEL_GRAY8:
    case FOLICA_PIXEL_MONO1: return 1;
    default: return 0;
    }
}

bool isPureBlackWhiteTable(const QImage& image)
{
    const QList<QRgb> table = image.colorTable();
    if (table.size() != 2)
        return false;
    return (table[0] == kBlack && table[1] == kWhite) || (table[0] == kWhite && table[1] == kBlack);
}

} // namespace

void FolicaImageRef::Releaser::operator()(folica_image* image) const
{
    folica_image_release(image);
}

FolicaImageRef FolicaImageRef::adopt(folica_image* image)
{
    FolicaImageRef ref;
    if (!image)
        return ref;
    // If the control block cannot be made, shared_ptr runs the deleter itself.
    ref.m_handle = std::shared_ptr<folica_image>(image, Releaser{});
    return ref;
}

FolicaImageRef FolicaImageRef::fromQImage(const QImage& image)
{
    if (image.isNull())
        return {};

    QImage converted;
    folica_pixel_format format = FOLICA_PIXEL_BGRA;
    const QImage::Format source = image.format();
    if (source == QImage::Format_Grayscale8) {
        converted = image;
        format = FOLICA_PIXEL_GRAY8;
    } else if (source == QImage::Format_RGB32) {
        converted = image.convertToFormat(QImage::Format_RGB888);
        format = FOLICA_PIXEL_RGB;
    } else if ((source == QImage::Format_Mono || source == QImage::Format_MonoLSB) && isPureBlackWhiteTable(image)) {
        converted = image.convertToFormat(QImage::Format_Mono);
        // The library's one-bit rows say 1 = white, whatever the table order was.
        if (!converted.isNull() && converted.color(0) == kWhite)
            converted.invertPixels();
        converted.setColorTable({kBlack, kWhite});
        format = FOLICA_PIXEL_MONO1;
    } else if (source == QImage::Format_ARGB32) {
        converted = image;
        format = FOLICA_PIXEL_BGRA;
    } else {
        converted = image.convertToFormat(QImage::Format_ARGB32);
        format = FOLICA_PIXEL_BGRA;
    }
    if (converted.isNull())
        return {};

    folica_image_view view{};
    view.data = converted.constBits();
    view.size = static_cast<int64_t>(converted.bytesPerLine()) * converted.height();
    view.stride = converted.bytesPerLine();
    view.width = converted.width();
    view.height = converted.height();
    view.format = format;
    return fromView(view);
}

FolicaImageRef FolicaImageRef::fromView(const folica_image_view& view)
{
    folica_image* copy = nullptr;
    if (folica_image_create_copy(&view, &copy) != 0 || !copy)
        return {};
    return adopt(copy);
}

QImage FolicaImageRef::toQImage(folica_image* image, QImage::Format format)
{
    QImage copy = copyImage(image);
    if (!copy.isNull() && format != QImage::Format_Invalid && copy.format() != format)
        copy = copy.convertToFormat(format);
    if (image)
        folica_image_release(image);
    return copy;
}

QImage FolicaImageRef::copyImage(const folica_image* image)
{
    if (!image)
        return {};
    folica_image_lease lease{};
    if (folica_image_acquire_view(image, &lease) != 0) {
        folica_image_release_view(&lease);
        return {};
    }
    QImage result = copyView(&lease.view, nullptr);
    folica_image_release_view(&lease);
    return result;
}

QImage FolicaImageRef::copyView(const folica_image_view* view, QImage* target)
{
    if (!view || !view->data || view->width == 0 || view->height == 0)
        return {};
    const int bpp = bytesPerPixel(view->format);
    if (bpp == 0)
        return {};
    const uint64_t width = static_cast<uint32_t>(view->width);
    if (width > 2147483647u / static_cast<uint32_t>(bpp) || view->height < 0)
        return {};
    if (view->stride < 0 || view->stride >= (int64_t{1} << 31))
        return {};
    const uint64_t rowBytes = view->format == FOLICA_PIXEL_MONO1 ? (width + 7) / 8 : width * bpp;
    const uint64_t stride = static_cast<uint64_t>(view->stride);
    if (stride < rowBytes)
        return {};
    const uint64_t rowsBefore = static_cast<uint64_t>(view->height) - 1;
    if (rowsBefore != 0 && stride > (std::numeric_limits<uint64_t>::max() - rowBytes) / rowsBefore)
        return {};
    const uint64_t needed = rowBytes + stride * rowsBefore;
    if (view->size < 0 || static_cast<uint64_t>(view->size) < needed)
        return {};

    QImage::Format targetFormat = QImage::Format_Invalid;
    switch (view->format) {
    case FOLICA_PIXEL_BGRA: targetFormat = QImage::Format_RGB32; break;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: targetFormat = QImage::Format_RGB888; break;
    case FOLICA_PIXEL_GRAY8: targetFormat = QImage::Format_Grayscale8; break;
    case FOLICA_PIXEL_MONO1: targetFormat = QImage::Format_Mono; break;
    default: return {};
    }

    QImage local;
    QImage& destination = target ? *target : local;
    const bool reusable = target && destination.width() == view->width && destination.height() == view->height
        && destination.format() == targetFormat && destination.isDetached();
    if (!reusable) {
        destination = QImage(view->width, view->height, targetFormat);
        if (destination.isNull())
            return {};
    }
    if (targetFormat == QImage::Format_Mono)
        destination.setColorTable({kBlack, kWhite});

    for (int row = 0; row < view->height; ++row) {
        const uint8_t* src = view->data + static_cast<uint64_t>(row) * stride;
        uchar* dst = destination.scanLine(row);
        if (view->format == FOLICA_PIXEL_BGR) {
            for (uint64_t x = 0; x < width; ++x) {
                dst[3 * x + 0] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x + 0];
            }
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    }
    return destination;
}
