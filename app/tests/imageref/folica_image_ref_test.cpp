#include "support/qt_test_env.h"
#include "utils/FolicaImageRef.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Lease {
    folica_image_lease lease{};
    explicit Lease(const FolicaImageRef& ref) { EXPECT_EQ(folica_image_acquire_view(ref.get(), &lease), 0); }
    ~Lease() { folica_image_release_view(&lease); }
    const folica_image_view& view() const { return lease.view; }
};

QImage monoImage(const QList<QRgb>& table)
{
    QImage image(13, 3, QImage::Format_Mono);
    image.setColorTable(table);
    image.fill(0);
    for (int x = 0; x < 13; x += 3)
        image.setPixel(x, 1, 1);
    return image;
}

} // namespace

TEST(FolicaImageRef, FromQImageChoosesTheLibraryLayout)
{
    struct Case {
        QImage::Format format;
        int libraryFormat;
    };
    const std::vector<Case> cases = {
        {QImage::Format_Grayscale8, FOLICA_PIXEL_GRAY8},
        {QImage::Format_RGB32, FOLICA_PIXEL_RGB},
        {QImage::Format_ARGB32, FOLICA_PIXEL_BGRA},
        {QImage::Format_RGB888, FOLICA_PIXEL_BGRA},
        {QImage::Format_ARGB32_Premultiplied, FOLICA_PIXEL_BGRA},
        {QImage::Format_RGB16, FOLICA_PIXEL_BGRA},
    };
    for (const Case& c : cases) {
        QImage image(37, 11, c.format);
        image.fill(QColor(10, 200, 30));
        const FolicaImageRef ref = FolicaImageRef::fromQImage(image);
        ASSERT_FALSE(ref.isNull()) << c.format;
        Lease lease(ref);
        EXPECT_EQ(lease.view().format, c.libraryFormat) << c.format;
        EXPECT_EQ(lease.view().width, 37);
        EXPECT_EQ(lease.view().height, 11);
    }
    EXPECT_TRUE(FolicaImageRef::fromQImage(QImage()).isNull());
}

TEST(FolicaImageRef, OneBitImagesReachTheLibraryWithOneAsWhite)
{
    // {white, black}: the stored bits must be inverted so white pixels read 1.
    const QImage whiteFirst = monoImage({0xFFFFFFFFu, 0xFF000000u});
    const FolicaImageRef ref = FolicaImageRef::fromQImage(whiteFirst);
    ASSERT_FALSE(ref.isNull());
    {
        Lease lease(ref);
        ASSERT_EQ(lease.view().format, FOLICA_PIXEL_MONO1);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 13; ++x) {
                const bool libraryWhite = (lease.view().data[y * lease.view().stride + x / 8] >> (7 - x % 8)) & 1;
                EXPECT_EQ(libraryWhite, whiteFirst.pixel(x, y) == 0xFFFFFFFFu) << x << "," << y;
            }
        }
    }
    // The round trip gives a Format_Mono image with {black, white} and the same picture.
    const QImage back = FolicaImageRef::copyImage(ref.get());
    ASSERT_EQ(back.format(), QImage::Format_Mono);
    EXPECT_EQ(back.colorTable(), (QList<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(back.pixel(x, y), whiteFirst.pixel(x, y));

    // Black and a light grey is not a bilevel page: it travels as BGRA.
    const FolicaImageRef grey = FolicaImageRef::fromQImage(monoImage({0xFF000000u, 0xFFEEEEEEu}));
    Lease greyLease(grey);
    EXPECT_EQ(greyLease.view().format, FOLICA_PIXEL_BGRA);
}

TEST(FolicaImageRef, CopyViewConvertsEachLibraryFormat)
{
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6, 0, 0};
    folica_image_view view{bgr, sizeof bgr, 8, 2, 1, FOLICA_PIXEL_BGR};
    QImage rgb = FolicaImageRef::copyView(&view);
    ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
    EXPECT_EQ(rgb.constScanLine(0)[0], 3); // red is the view's third byte
    EXPECT_EQ(qRed(rgb.pixel(1, 0)), 6);

    view.format = FOLICA_PIXEL_RGB;
    EXPECT_EQ(qRed(FolicaImageRef::copyView(&view).pixel(0, 0)), 1);

    const uint8_t bgra[] = {10, 20, 30, 0};
    folica_image_view bgraView{bgra, 4, 4, 1, 1, FOLICA_PIXEL_BGRA};
    const QImage rgb32 = FolicaImageRef::copyView(&bgraView);
    EXPECT_EQ(rgb32.format(), QImage::Format_RGB32);
    EXPECT_EQ(rgb32.pixel(0, 0), qRgb(30, 20, 10));
}

TEST(FolicaImageRef, CopyViewRefusesViewsThatDoNotHoldTheirPixels)
{
    std::vector<uint8_t> pixels(64 * 4, 7);
    const auto base = folica_image_view{pixels.data(), 64 * 4, 16 * 4, 16, 4, FOLICA_PIXEL_BGRA};
    EXPECT_FALSE(FolicaImageRef::copyView(&base).isNull());

    struct Case {
        const char* what;
        folica_image_view view;
    };
    auto with = [&](auto change) {
        folica_image_view v = base;
        change(v);
        return v;
    };
    const std::vector<Case> cases = {
        {"null data", with([](auto& v) { v.data = nullptr; })},
        {"zero width", with([](auto& v) { v.width = 0; })},
        {"zero height", with([](auto& v) { v.height = 0; })},
        {"negative height", with([](auto& v) { v.height = -1; })},
        {"format 0", with([](auto& v) { v.format = 0; })},
        {"format 6", with([](auto& v) { v.format = 6; })},
        {"stride one byte short", with([](auto& v) { v.stride = 16 * 4 - 1; })},
        {"size one byte short", with([](auto& v) { v.size = 16 * 4 * 4 - 1; })},
        {"stride of 2^31", with([](auto& v) { v.stride = int64_t{1} << 31; })},
        {"width beyond the limit", with([](auto& v) { v.width = 2147483647 / 4 + 1; })},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FolicaImageRef::copyView(&c.view).isNull()) << c.what;
    EXPECT_TRUE(FolicaImageRef::copyView(nullptr).isNull());
}

TEST(FolicaImageRef, CopyViewReusesADetachedTarget)
{
    std::vector<uint8_t> first(8 * 2 * 4, 1), second(8 * 2 * 4, 2);
    folica_image_view view{first.data(), static_cast<int64_t>(first.size()), 32, 8, 2, FOLICA_PIXEL_BGRA};
    QImage target;
    QImage a = FolicaImageRef::copyView(&view, &target);
    const uchar* buffer = target.constBits();
    EXPECT_EQ(a.constBits(), buffer);
    a = QImage(); // nobody else holds the buffer now

    view.data = second.data();
    QImage b = FolicaImageRef::copyView(&view, &target);
    EXPECT_EQ(target.constBits(), buffer);
    EXPECT_EQ(b.constBits(), buffer);
    EXPECT_EQ(b.constBits()[0], 2);

    // A holder of the previous frame keeps it: the next frame goes elsewhere.
    view.data = first.data();
    QImage c = FolicaImageRef::copyView(&view, &target);
    EXPECT_NE(c.constBits(), b.constBits());
    EXPECT_EQ(b.constBits()[0], 2);
    EXPECT_EQ(c.constBits()[0], 1);
}

TEST(FolicaImageRef, OwnershipFollowsTheHandle)
{
    QImage image(4, 4, QImage::Format_Grayscale8);
    image.fill(99);
    FolicaImageRef ref = FolicaImageRef::fromQImage(image);
    ASSERT_FALSE(ref.isNull());
    {
        FolicaImageRef copy = ref;
        EXPECT_EQ(copy.get(), ref.get());
        EXPECT_EQ(ref.useCount(), 2);
    }
    EXPECT_EQ(ref.useCount(), 1);

    // toQImage consumes one reference: hand it a retained one.
    folica_image* extra = folica_image_retain(ref.get());
    const QImage back = FolicaImageRef::toQImage(extra, QImage::Format_RGB32);
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(qGray(back.pixel(2, 2)), 99);
    // The ref's own reference is still good.
    EXPECT_EQ(qGray(FolicaImageRef::copyImage(ref.get()).pixel(0, 0)), 99);

    EXPECT_TRUE(FolicaImageRef::toQImage(nullptr, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(FolicaImageRef::copyImage(nullptr).isNull());
}
