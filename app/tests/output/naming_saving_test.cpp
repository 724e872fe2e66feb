/*
 * Checks how OutputService names image files and writes them, from serials and suffixes to virtual
 * scaling, encoder choice, refusals, lists and default parameters. Tests that need a service build
 * a Fixture, save into its temporary folder, and read the outcome back from disk or from signal
 * spies. The input is either a rendered page or a black line on white, because the encoder depends
 * on content as well as on format and tags. Claimed names stay in the folder, so the order of
 * saves inside a test matters.
 */
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "support/page_fixture.h"
#include "support/qt_test_env.h"
#include "support/tool_run.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/BookImageTags.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The single byte lets a later size check show that the file was not overwritten. A failed open
// ends this helper but not the calling test, since ASSERT_TRUE returns from its own function.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QImage capture(QSize size = QSize(640, 480))
{
    testsupport::PageFixtureOptions o;
    o.size = size;
    o.pixelSize = std::max(12, size.height() / 20);
    return testsupport::renderCapturedPage({"Leafwright capture", "naming and saving"}, o);
}

// The line is drawn while the image is still RGB32, where a pixel value is a full colour; the
// conversion comes last.
QImage blackAndWhite(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 4; x < 60; ++x)
        image.setPixel(x, 20, 0xFF000000u);
    return image.convertToFormat(format);
}

// Reads the depth from the file itself, since a decoded QImage may have another one. The 29 bytes
// are the signature (8), chunk length (4), chunk type (4) and IHDR (13); width and height fill
// offsets 16 to 23, so the depth sits at 24. A missing or shorter file gives -1.
int pngBitDepth(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(29);
    return head.size() == 29 ? static_cast<uchar>(head[24]) : -1;
}

// Declaration order matters: output is built with a pointer to processing, so processing must come
// first and is destroyed later. The folder is removed last, once the service is gone.
struct Fixture {
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output{&processing};
    QString folder() const { return dir.path(); }
};

} // namespace

TEST(OutputNaming, NextSerialFollowsOnlyMatchingNames)
{
    QTemporaryDir dir;
    // The decoys would show as wrong numbers: doc_050 gives 51 if case is ignored, AxB_009 gives
    // 10 for A.B if the dot matches any character, and 99999999999 does not fit a 32-bit int.
    for (const char* name : {"DOC_003.jpg", "DOC_010.pdf", "DOC_002_1.jpg", "doc_050.jpg", "DOC_abc.jpg",
                             "DOC_99999999999.jpg", "A.B_004.png", "AxB_009.png", "012.tif"})
        touch(dir.filePath(name));
    QDir(dir.path()).mkdir("DOC_077.jpg"); // a folder is not a file
    // The highest match is 10, from a PDF, so the extension plays no part and 10 + 1 = 11.
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingSerial, "DOC"), 11);
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingSerial, "A.B"), 5);
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingSerial, ""), 13);
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingSerial, "NONE"), 1);
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingDateTime, "DOC"), 1);
    EXPECT_EQ(OutputService::detectNextSerial(dir.path(), NamingPrefixOnly, "DOC"), 1);
    EXPECT_EQ(OutputService::detectNextSerial("", NamingSerial, "DOC"), 1);
    EXPECT_EQ(OutputService::detectNextSerial(dir.filePath("missing"), NamingSerial, "DOC"), 1);
}

TEST(OutputNaming, NamesExtensionsAndClaimedPaths)
{
    Fixture f;
    // Three digits are a minimum width: 7 is padded to 007, while 1234 keeps all four digits.
    EXPECT_EQ(f.output.generateFilename(NamingSerial, "", 7), "007");
    EXPECT_EQ(f.output.generateFilename(NamingSerial, "DOC", 42), "DOC_042");
    EXPECT_EQ(f.output.generateFilename(NamingSerial, "DOC", 1234), "DOC_1234");
    EXPECT_EQ(f.output.generateFilename(NamingPrefixOnly, "", 3), "IMG");
    EXPECT_TRUE(QRegularExpression("^IMG_\\d{8}_\\d{6}$").match(f.output.generateFilename(NamingDateTime, "IMG", 1)).hasMatch());
    // Plain integers are cast to the enum so the table can go past both ends; 8 and -1 get .jpg
    // like 0.
    const std::vector<std::pair<int, const char*>> extensions = {{0, ".jpg"}, {1, ".png"}, {2, ".bmp"}, {3, ".tif"},
                                                                 {4, ".pdf"}, {5, ".txt"}, {6, ".xlsx"}, {7, ".docx"},
                                                                 {8, ".jpg"}, {-1, ".jpg"}};
    for (const auto& [value, ext] : extensions)
        EXPECT_EQ(OutputService::getExtension(static_cast<OutputFormat>(value)), ext) << value;

    // A name handed out is claimed on disk, so the next caller gets another.
    const QString first = f.output.generateFilePath(f.folder(), NamingSerial, FormatJpg, "DOC", 1);
    EXPECT_EQ(first, QDir(f.folder()).absoluteFilePath("DOC_001.jpg"));
    EXPECT_TRUE(QFileInfo::exists(first));
    // The serial stays 001 and a suffix counted from 1 is added, so callers must use the returned
    // path, not rebuild it from the serial.
    EXPECT_EQ(f.output.generateFilePath(f.folder(), NamingSerial, FormatJpg, "DOC", 1),
              QDir(f.folder()).absoluteFilePath("DOC_001_1.jpg"));
    EXPECT_EQ(f.output.generateFilePath(f.folder(), NamingSerial, FormatJpg, "DOC", 1),
              QDir(f.folder()).absoluteFilePath("DOC_001_2.jpg"));

    // Empty folder: the default save path.
    f.output.setDefaultSavePath(f.dir.filePath("default"));
    QDir().mkpath(f.dir.filePath("default"));
    EXPECT_EQ(f.output.generateFilePath("", NamingPrefixOnly, FormatPng, "scan", 1),
              QDir(f.dir.filePath("default")).absoluteFilePath("scan.png"));
}

TEST(OutputNaming, NoFreeNameFailsWithoutTouchingAFile)
{
    Fixture f;
    touch(f.dir.filePath("full.jpg"));
    // The bound is inclusive; stopping one earlier would leave a free name and the call below
    // would succeed.
    for (int i = 1; i <= OutputService::kMaxNameSuffix; ++i)
        touch(f.dir.filePath(QStringLiteral("full_%1.jpg").arg(i)));
    EXPECT_TRUE(f.output.generateFilePath(f.folder(), NamingPrefixOnly, FormatJpg, "full", 1).isEmpty());

    QSignalSpy errors(&f.output, &OutputService::saveError);
    ImageProcessParams params;
    params.namingRule = NamingPrefixOnly;
    params.customPrefix = "full";
    params.savePath = f.folder();
    EXPECT_TRUE(f.output.saveImage(capture(), params, 1).isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0][0].toString().startsWith(QString::fromUtf8("保存失败: ")));
    EXPECT_EQ(QFileInfo(f.dir.filePath("full.jpg")).size(), 1);
}

TEST(OutputNaming, TwoThreadsWithOneSerialWriteTwoFiles)
{
    Fixture f;
    ImageProcessParams params;
    params.customPrefix = "DOC";
    params.savePath = f.folder();
    // The sizes differ so that the two files can be told apart when read back.
    const QImage a = capture();
    const QImage b = capture(QSize(600, 400));
    QString pathA, pathB;
    // The threads share the service and params, but each writes its own string, read after both
    // joins. Either may get the plain name, so no exact name is expected.
    std::thread ta([&] { pathA = f.output.saveImage(a, params, 5); });
    std::thread tb([&] { pathB = f.output.saveImage(b, params, 5); });
    ta.join();
    tb.join();
    ASSERT_FALSE(pathA.isEmpty());
    ASSERT_FALSE(pathB.isEmpty());
    EXPECT_NE(pathA, pathB);
    EXPECT_EQ(QImage(pathA).size(), a.size());
    EXPECT_EQ(QImage(pathB).size(), b.size());
    EXPECT_EQ(QDir(f.folder()).entryList(QDir::Files).size(), 2);
}

TEST(OutputSaving, VirtualScalingEnlargesOnlyFullFrames)
{
    Fixture f;
    f.output.setVirtualResolution(QSize(3264, 2448), QSize(1632, 1224));
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1632, 1224, QImage::Format_RGB32)).size(), QSize(3264, 2448));
    // A frame slightly over the second size still counts as full, and it is scaled by the factor
    // 3264 / 1632 = 2 rather than fitted to 3264 x 2448.
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1640, 1230, QImage::Format_RGB32)).size(), QSize(3280, 2460));
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1000, 800, QImage::Format_RGB32)).size(), QSize(1000, 800));
    QImage finalPage(1632, 1224, QImage::Format_Grayscale8);
    // The size is that of a full frame, so the tag alone holds back the scaling.
    finalPage.setText(BookImageTags::kFinalSampling, "1");
    EXPECT_EQ(f.output.applyVirtualScale(finalPage).size(), QSize(1632, 1224));
    // The ratios differ, 4000 / 1920 = 2.08 and 3000 / 1080 = 2.78. The smaller one applies to
    // both sides, giving a height of 1080 x 4000 / 1920 = 2250.
    f.output.setVirtualResolution(QSize(4000, 3000), QSize(1920, 1080));
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1920, 1080, QImage::Format_RGB32)).size(), QSize(4000, 2250));
    // A gain of about one percent is too small to cause scaling.
    f.output.setVirtualResolution(QSize(1940, 1090), QSize(1920, 1080));
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1920, 1080, QImage::Format_RGB32)).size(), QSize(1920, 1080));
    f.output.setVirtualResolution(QSize(-1, -1), QSize(-1, -1));
    EXPECT_EQ(f.output.applyVirtualScale(QImage(1920, 1080, QImage::Format_RGB32)).size(), QSize(1920, 1080));

    // The saved file carries the enlarged size.
    f.output.setVirtualResolution(QSize(3264, 2448), QSize(1632, 1224));
    ImageProcessParams params;
    params.savePath = f.folder();
    const QString saved = f.output.saveImage(capture(QSize(1640, 1230)), params, 1);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QImageReader(saved).size(), QSize(3280, 2460));
}

TEST(OutputSaving, EncoderFollowsFormatAndTags)
{
    Fixture f;
    // Both spies live through the whole test, so a save added below must also raise the expected
    // total of seven.
    QSignalSpy saved(&f.output, &OutputService::imageSaved);
    QSignalSpy errors(&f.output, &OutputService::saveError);
    ImageProcessParams params;
    params.savePath = f.folder();
    params.customPrefix = "DOC";

    // A book page asked for as JPG is written as PNG.
    QImage book = blackAndWhite(QImage::Format_Grayscale8);
    book.setText(BookImageTags::kStandardBinary, "1");
    const QString bookPath = f.output.saveImage(book, params, 1);
    EXPECT_TRUE(bookPath.endsWith("DOC_001.png")) << bookPath.toStdString();
    EXPECT_EQ(pngBitDepth(bookPath), 1);

    // Untagged black and white: 1-bit PNG when asked for PNG, the library's JPEG otherwise.
    params.outputFormat = FormatPng;
    // The source is RGB32, so the depth of 1 comes from its two tones, not from its pixel format.
    EXPECT_EQ(pngBitDepth(f.output.saveImage(blackAndWhite(), params, 2)), 1);
    params.outputFormat = FormatJpg;
    const QString jpg = f.output.saveImage(blackAndWhite(), params, 3);
    EXPECT_TRUE(jpg.endsWith(".jpg"));
    EXPECT_EQ(QImageReader(jpg).format(), "jpeg");

    // A picture-tone RGB32 page goes through the continuous-tone encoder as RGB888.
    QImage tone = capture();
    tone.setText(BookImageTags::kPictureTone, "1");
    tone.setText(BookImageTags::kFinalSampling, "1");
    params.outputFormat = FormatPng;
    const QString tonePath = f.output.saveImage(tone, params, 4);
    const QImage toneBack = BinaryImageEncoding::readPackedPng(tonePath);
    ASSERT_EQ(toneBack.format(), QImage::Format_RGB888);
    EXPECT_EQ(toneBack.text(BookImageTags::kPictureTone), "1");

    // TIF of a colour page through the library; unknown format value as JPEG.
    params.outputFormat = FormatTif;
    const QString tif = f.output.saveImage(capture(), params, 5);
    EXPECT_EQ(testsupport::runTool("tiffinfo", {tif}).exitCode, 0);
    params.outputFormat = static_cast<OutputFormat>(42);
    const QString odd = f.output.saveImage(capture(), params, 6);
    EXPECT_TRUE(odd.endsWith("DOC_006.jpg"));
    EXPECT_EQ(QImageReader(odd).format(), "jpeg");

    // PDF of one image.
    params.outputFormat = FormatPdf;
    const QString pdf = f.output.saveImage(capture(), params, 7);
    EXPECT_EQ(testsupport::runTool("pdfinfo", {pdf}).exitCode, 0);
    EXPECT_EQ(errors.size(), 0);
    EXPECT_EQ(saved.size(), 7);
}

TEST(OutputSaving, RefusalsReportTheirText)
{
    Fixture f;
    QSignalSpy errors(&f.output, &OutputService::saveError);
    // Image and path are both empty in this call, and errors[0] shows that the image is examined
    // first.
    EXPECT_FALSE(f.output.saveImage(QImage(), QString(), FormatJpg, 90));
    EXPECT_FALSE(f.output.saveImage(capture(), QString(), FormatJpg, 90));
    // A regular file stands where the folder would go, so creating that directory must fail.
    touch(f.dir.filePath("blocker"));
    EXPECT_FALSE(f.output.saveImage(capture(), f.dir.filePath("blocker/x.jpg"), FormatJpg, 90));
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0][0].toString(), QString::fromUtf8("图像为空，无法保存"));
    EXPECT_EQ(errors[1][0].toString(), QString::fromUtf8("保存路径为空"));
    EXPECT_EQ(errors[2][0].toString(), QString::fromUtf8("无法创建目录: %1").arg(f.dir.filePath("blocker")));
}

TEST(OutputSaving, SavingAListPairsPathsWithImages)
{
    Fixture f;
    QSignalSpy progress(&f.output, &OutputService::saveProgress);
    QSignalSpy completed(&f.output, &OutputService::batchSaveCompleted);
    ImageProcessParams params;
    params.savePath = f.folder();
    params.customPrefix = "DOC";
    const QList<QImage> images = {capture(), QImage(), capture()};

    // A serial is the start plus the position, so the null image uses up 21. Its slot stays as an
    // empty string, which keeps result i tied to image i.
    const QStringList each = f.output.saveImagesEach(images, params, 20);
    ASSERT_EQ(each.size(), 3);
    EXPECT_TRUE(each[0].endsWith("DOC_020.jpg"));
    EXPECT_TRUE(each[1].isEmpty());
    EXPECT_TRUE(each[2].endsWith("DOC_022.jpg"));
    // The failed image's claimed name does not stay behind.
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("DOC_021.jpg")));
    progress.clear();

    // This form leaves failures out: two paths come back for three images, and positions no longer
    // match. The serial still does, 30 + 2 = 32.
    const QStringList paths = f.output.saveImages(images, params, 30);
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[1].endsWith("DOC_032.jpg"));
    ASSERT_EQ(progress.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The failed image is counted too, so progress still ends at 3 of 3.
        EXPECT_EQ(progress[i][0].toInt(), i + 1);
        EXPECT_EQ(progress[i][1].toInt(), 3);
    }
    ASSERT_EQ(completed.size(), 1);   // the per-image form announces no batch
    EXPECT_EQ(completed[0][0].toStringList(), paths);

    // Created after the batches above, so errors from their null images cannot enter the count.
    QSignalSpy errors(&f.output, &OutputService::saveError);
    EXPECT_TRUE(f.output.saveImages({}, params, 1).isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), QString::fromUtf8("没有要保存的图像"));
    // Still the one from the earlier batch; an empty list gives an error and no completion signal.
    EXPECT_EQ(completed.size(), 1);

    // Prefix only, twice: scan.jpg then scan_1.jpg.
    params.namingRule = NamingPrefixOnly;
    params.customPrefix = "scan";
    EXPECT_TRUE(f.output.saveImage(capture(), params, 1).endsWith("/scan.jpg"));
    EXPECT_TRUE(f.output.saveImage(capture(), params, 1).endsWith("/scan_1.jpg"));
}

TEST(SaveParameters, DefaultRecordSavesAQualityJpegWithTheImgPrefix)
{
    Fixture f;
    // Apart from the folder nothing is set, so the checks below pin the defaults: serial naming,
    // prefix IMG, JPEG.
    ImageProcessParams params;
    params.savePath = f.folder();
    const QString path = f.output.saveImage(capture(), params, 1);
    EXPECT_TRUE(path.endsWith("/IMG_001.jpg")) << path.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(params.jpegQuality, 95);
    EXPECT_EQ(params.ocrLanguage, "eng");

    // The enumerations travel through QVariant and data streams.
    registerImageProcessParamsTypes();
    const QVariant format = QVariant::fromValue(FormatDocx);
    EXPECT_EQ(format.value<OutputFormat>(), FormatDocx);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << NamingPrefixOnly << StyleSlanted;
    }
    QDataStream in(bytes);
    // Both start with a value other than the one written, so a read that changes nothing is
    // caught.
    NamingRule rule = NamingSerial;
    WatermarkStyle style = StyleHorizontal;
    in >> rule >> style;
    EXPECT_EQ(rule, NamingPrefixOnly);
    EXPECT_EQ(style, StyleSlanted);
}
