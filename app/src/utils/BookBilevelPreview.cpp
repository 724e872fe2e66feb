#include "utils/BookBilevelPreview.h"

#include "utils/BookImageTags.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<uint8_t, 256> makeBitCounts()
{
    std::array<uint8_t, 256> counts{};
    for (int i = 0; i < 256; ++i) {
        int n = 0;
        for (int b = i; b; b >>= 1)
            n += b & 1;
        counts[static_cast<size_t>(i)] = static_cast<uint8_t>(n);
    }
    return counts;
}

bool multipleOf8(const QImage& image)
{
    return image.width() % 8 == 0 && image.height() % 8 == 0;
}

// Mean of every 8 x 8 block, per channel, rounded half up.
QImage reduceBlocks(const QImage& image, int channels, QImage::Format format)
{
    QImage out(image.width() / 8, image.height() / 8, format);
    if (out.isNull())
        return {};
    for (int by = 0; by < out.height(); ++by) {
        uchar* dst = out.scanLine(by);
        for (int bx = 0; bx < out.width(); ++bx) {
            for (int ch = 0; ch < channels; ++ch) {
                unsigned sum = 0;
                for (int r = 0; r < 8; ++r) {
                    const uchar* src = image.constScanLine(by * 8 + r) + bx * 8 * channels + ch;
                    for (int c = 0; c < 8; ++c)
                        sum += src[c * channels];
                }
                dst[bx * channels + ch] = static_cast<uchar>((sum + 32) >> 6);
            }
        }
    }
    return out;
}

QImage reduceBilevel(const QImage& image)
{
    static constexpr std::array<uint8_t, 256> ones = makeBitCounts();
    QImage out(image.width() / 8, image.height() / 8, QImage::Format_Grayscale8);
    if (out.isNull())
        return {};
    for (int by = 0; by < out.height(); ++by) {
        uchar* dst = out.scanLine(by);
        for (int bx = 0; bx < out.width(); ++bx) {
            unsigned white = 0;
            for (int r = 0; r < 8; ++r)
                white += ones[image.constScanLine(by * 8 + r)[bx]];
            dst[bx] = static_cast<uchar>((white * 255 + 32) >> 6);
        }
    }
    return out;
}

} // namespace

QImage bookBilevelPreview(const QImage& image)
{
    using namespace BookImageTags;
    if (image.isNull() || !isSet(image, kNativeBilevel8) || !multipleOf8(image))
        return image;
    if (isSet(image, kPictureTone) && image.format() == QImage::Format_Grayscale8)
        return reduceBlocks(image, 1, QImage::Format_Grayscale8);
    if (isSet(image, kStampComposite) && image.format() == QImage::Format_RGB888)
        return reduceBlocks(image, 3, QImage::Format_RGB888);
    if (image.depth() == 1) {
        const QList<QRgb> table = image.colorTable();
        if (table.size() == 2 && table[0] == 0xFF000000u && table[1] == 0xFFFFFFFFu)
            return reduceBilevel(image);
    }
    return image;
}
