#include "support/page_fixture.h"
#include "support/qt_test_env.h"
#include "support/tool_run.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/BookImageTags.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace BinaryImageEncoding;

namespace {

struct PdfImage {
    int page;
    QString color;
    int bpc;
    QString enc;
};

QList<PdfImage> pdfImages(const QString& path)
{
    const auto r = testsupport::runTool("pdfimages", {"-list", path});
    QList<PdfImage> images;
    for (const QString& line : r.out.split('\n').mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 9)
            continue;
        images.append({f[0].toInt(), f[5], f[7].toInt(), f[8]});
    }
    return images;
}

QList<QSizeF> pageSizes(const QString& path, int pages)
{
    const auto r = testsupport::runTool("pdfinfo", {"-f", "1", "-l", QString::number(pages), path});
    QList<QSizeF> sizes;
    const QRegularExpression re("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts");
    auto it = re.globalMatch(r.out);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

} // namespace

TEST(ImagePdfWriter, PagesTakeTheirImagesSizeAtTheirResolution)
{
    QTemporaryDir dir;
    const QImage capture = testsupport::renderCapturedPage({"Leafwright page one", "second line of text"},
                                                           {QSize(2480, 3508)});
    QImage solid = capture;
    solid.setText(BookImageTags::kSolidBinary600, "1");
    QImage native = capture;
    native.setText(BookImageTags::kNativeBilevel8, "1");
    QImage spaced = capture;
    spaced.setText(BookImageTags::kNativeBilevel8, " 1");

    const QString path = dir.filePath("pages.pdf");
    QList<std::pair<int, int>> calls;
    QString error;
    ASSERT_TRUE(writePdf({capture, solid, native, spaced}, path, &error, 85,
                         [&](int page, int count) { calls.append({page, count}); }))
        << error.toStdString();
    EXPECT_EQ(calls, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    const QList<QSizeF> sizes = pageSizes(path, 4);
    ASSERT_EQ(sizes.size(), 4);
    const QList<QSizeF> expected = {{595.2, 841.92}, {297.6, 420.96}, {74.4, 105.24}, {595.2, 841.92}};
    for (int i = 0; i < 4; ++i) {
        // Qt snaps a size near a standard paper size onto it (A10 here).
        EXPECT_NEAR(sizes[i].width(), expected[i].width(), 2.0) << i;
        EXPECT_NEAR(sizes[i].height(), expected[i].height(), 2.0) << i;
    }
    const auto info = testsupport::runTool("pdfinfo", {path});
    EXPECT_TRUE(info.out.contains("Leafwright Export")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression("Creator:\\s+Leafwright")));
}

TEST(ImagePdfWriter, EmbedsEachKindOfPageAsItsTableSays)
{
    QTemporaryDir dir;
    // A black-and-white page in a colour format, a stamp composite, a photo.
    QImage bilevel(800, 600, QImage::Format_RGB32);
    bilevel.fill(Qt::white);
    for (int y = 100; y < 500; y += 20)
        for (int x = 50; x < 750; ++x)
            bilevel.setPixel(x, y, 0xFF000000u);
    QImage stamp = testsupport::renderCapturedPage({"stamp page"}, {QSize(800, 600)}).convertToFormat(QImage::Format_RGB888);
    stamp.setText(BookImageTags::kStampComposite, "1");
    const QImage photo = testsupport::renderCapturedPage({"photo page"}, {QSize(800, 600)});

    const QString lossy = dir.filePath("q85.pdf");
    ASSERT_TRUE(writePdf({bilevel, stamp, photo}, lossy, nullptr, 85));
    const QList<PdfImage> images = pdfImages(lossy);
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0].bpc, 1);
    EXPECT_NE(images[0].enc, "jpeg");
    EXPECT_EQ(images[1].bpc, 8);
    EXPECT_NE(images[1].enc, "jpeg");   // lossless
    EXPECT_EQ(images[2].enc, "jpeg");

    // Quality 100: no round trip, no lossless hint; the bilevel page is still 1-bit.
    const QString full = dir.filePath("q100.pdf");
    ASSERT_TRUE(writePdf({bilevel, photo}, full, nullptr, 100));
    const QList<PdfImage> fullImages = pdfImages(full);
    ASSERT_EQ(fullImages.size(), 2);
    EXPECT_EQ(fullImages[0].bpc, 1);
    EXPECT_EQ(fullImages[1].enc, "jpeg");

    // The pages render: the bilevel page's first rule line is black.
    const auto render = testsupport::runTool("pdftoppm", {"-f", "1", "-l", "1", "-r", "300", "-png", lossy,
                                                          dir.filePath("render")});
    ASSERT_EQ(render.exitCode, 0);
    const QImage rendered(dir.filePath("render-1.png"));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(rendered.size(), QSize(800, 600));
    EXPECT_LT(qGray(rendered.pixel(400, 100)), 60);
    EXPECT_GT(qGray(rendered.pixel(400, 110)), 200);
}

TEST(ImagePdfWriter, RefusesBeforeCreatingAnything)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("none.pdf");
    QString error;
    int calls = 0;
    EXPECT_FALSE(writePdf({}, path, &error, 85, [&](int, int) { ++calls; }));
    EXPECT_EQ(error, "No pages");
    QImage page(20, 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    EXPECT_FALSE(writePdf({page, page, QImage()}, path, &error, 85, [&](int, int) { ++calls; }));
    EXPECT_EQ(error, "Empty page");
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ImagePdfWriter, PhotoPagesAreOneJpegEncodeEmbeddedAsItIs)
{
    QTemporaryDir dir;
    const QImage photo = testsupport::renderCapturedPage({"photo page", "second line"}, {QSize(1000, 750)});
    const QString path = dir.filePath("one.pdf");
    ASSERT_TRUE(writePdf({photo}, path, nullptr, 70));

    // The page's exact size at 300 dpi, no longer snapped to a paper size.
    const QList<QSizeF> sizes = pageSizes(path, 1);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_DOUBLE_EQ(sizes[0].width(), 240.0);
    EXPECT_DOUBLE_EQ(sizes[0].height(), 180.0);

    // The DCT stream is exactly one encode of the page at the asked quality,
    // so it decodes to the pixels that encode gives (no second compression).
    QByteArray expected;
    QBuffer buffer(&expected);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(photo.save(&buffer, "JPEG", 70));
    ASSERT_EQ(testsupport::runTool("pdfimages", {"-j", path, dir.filePath("x")}).exitCode, 0);
    QFile embedded(dir.filePath("x-000.jpg"));
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    const QByteArray bytes = embedded.readAll();
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(QImage::fromData(bytes, "JPEG"), QImage::fromData(expected, "JPEG"));
}
