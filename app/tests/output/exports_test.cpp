#include "services/ImageProcessingService.h"
#include "services/OutputService.h"
#include "support/page_fixture.h"
#include "support/qt_test_env.h"
#include "support/zip_part.h"
#include "support/tool_run.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace {

QImage page(int n, QSize size = QSize(620, 877))
{
    testsupport::PageFixtureOptions o;
    o.size = size;
    o.pixelSize = 28;
    o.seed = static_cast<quint32>(n);
    return testsupport::renderCapturedPage({QStringLiteral("Export page %1").arg(n), "The quick brown fox"}, o);
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

struct Fixture {
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output{&processing};
};

} // namespace

TEST(OutputExports, PdfPerImageWritesANumberedSeries)
{
    Fixture f;
    QSignalSpy progress(&f.output, &OutputService::saveProgress);
    QSignalSpy saved(&f.output, &OutputService::imageSaved);
    const QList<QImage> images = {page(1), page(2), page(3)};
    ASSERT_TRUE(f.output.exportToPdf(images, f.dir.filePath("Book.PDF"), false, 85));
    for (int k = 1; k <= 3; ++k) {
        const QString file = f.dir.filePath(QStringLiteral("Book_%1.pdf").arg(k, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(testsupport::runTool("pdfinfo", {file}).exitCode, 0) << file.toStdString();
        ASSERT_GE(saved.size(), k);
        EXPECT_EQ(saved[k - 1][0].toString(), file);
    }
    EXPECT_EQ(saved.size(), 3);
    // Per image: (k, 3) then the file's own (1, 1).
    ASSERT_EQ(progress.size(), 6);
    EXPECT_EQ(progress[2][0].toInt(), 2);
    EXPECT_EQ(progress[2][1].toInt(), 3);
    EXPECT_EQ(progress[3][0].toInt(), 1);
    EXPECT_EQ(progress[3][1].toInt(), 1);

    // A second series to the same name keeps the first one.
    const QByteArray firstSeries = digest(f.dir.filePath("Book_001.pdf"));
    ASSERT_TRUE(f.output.exportToPdf({page(4)}, f.dir.filePath("Book.pdf"), false, 85));
    EXPECT_EQ(testsupport::runTool("pdfinfo", {f.dir.filePath("Book_1_001.pdf")}).exitCode, 0);
    EXPECT_EQ(digest(f.dir.filePath("Book_001.pdf")), firstSeries);

    // Single file: one PDF of three pages.
    ASSERT_TRUE(f.output.exportToPdf(images, f.dir.filePath("all.pdf"), true, 85));
    EXPECT_TRUE(testsupport::runTool("pdfinfo", {f.dir.filePath("all.pdf")}).out.contains(QRegularExpression("Pages:\\s+3")));

    QSignalSpy errors(&f.output, &OutputService::saveError);
    EXPECT_FALSE(f.output.exportToPdf({page(1), QImage()}, f.dir.filePath("bad.pdf"), true, 85));
    EXPECT_FALSE(f.output.exportToPdf({}, f.dir.filePath("none.pdf"), true, 85));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0][0].toString(), QString::fromUtf8("无法创建 PDF: Empty page"));
    EXPECT_EQ(errors[1][0].toString(), QString::fromUtf8("没有要导出的图像"));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("bad.pdf")));
}

TEST(OutputExports, TiffSeriesNeverOverwritesAnEarlierSeries)
{
    Fixture f;
    f.output.setVirtualResolution(QSize(1240, 1754), QSize(620, 877));
    QSignalSpy saved(&f.output, &OutputService::imageSaved);
    QString first;
    ASSERT_TRUE(f.output.exportToMultiPageTiff({page(1), page(2)}, f.dir.filePath("scan.tiff"), &first));
    const QString one = f.dir.filePath("scan_001.tif");
    const QString two = f.dir.filePath("scan_002.tif");
    EXPECT_EQ(first, one);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[2][0].toString(), one);   // the announced file exists
    const auto info = testsupport::runTool("tiffinfo", {one});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("Image Width: 1240 Image Length: 1754")) << info.out.toStdString();
    EXPECT_EQ(testsupport::runTool("tiffinfo", {two}).exitCode, 0);
    const QByteArray before = digest(one);

    // A second export to the same name keeps the first series.
    ASSERT_TRUE(f.output.exportToMultiPageTiff({page(3), page(4)}, f.dir.filePath("scan.tiff"), &first));
    EXPECT_EQ(first, f.dir.filePath("scan_1_001.tif"));
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("scan_1_002.tif")));
    EXPECT_EQ(digest(one), before);

    // No TIFF ending: the whole path is the base.
    ASSERT_TRUE(f.output.exportToMultiPageTiff({page(5)}, f.dir.filePath("scan.old"), &first));
    EXPECT_EQ(first, f.dir.filePath("scan.old_001.tif"));
    // A failing image stops the series; its claimed name is gone.
    EXPECT_FALSE(f.output.exportToMultiPageTiff({page(6), QImage()}, f.dir.filePath("broken.tif")));
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("broken_001.tif")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("broken_002.tif")));
}

TEST(OutputExports, ExcelAppendsBelowTheLastRowAsText)
{
    Fixture f;
    const QString path = f.dir.filePath("Barcodes.xlsx");
    ASSERT_TRUE(f.output.exportToExcel({"Format", "Content"}, {{"QR_CODE", "https://example.org"}, {"EAN_13", "=1+1"}},
                                       path));
    auto headerIsBold = [&]() {
        const QString sheet = QString::fromUtf8(testsupport::zipPart(path, "xl/worksheets/sheet1.xml"));
        const QString styles = QString::fromUtf8(testsupport::zipPart(path, "xl/styles.xml"));
        return styles.contains("<b/>") && QRegularExpression("<c r=\"A1\" s=\"[1-9]").match(sheet).hasMatch()
            && !QRegularExpression("<c r=\"A2\" s=\"[1-9]").match(sheet).hasMatch();
    };
    EXPECT_TRUE(headerIsBold());
    ASSERT_TRUE(f.output.exportToExcel({"Format", "Content"}, {{"CODE_128", QString::fromUtf8("条码 42")}}, path));
    EXPECT_TRUE(headerIsBold());   // kept through the rewrite
    const QString sheet = QString::fromUtf8(testsupport::zipPart(path, "xl/worksheets/sheet1.xml"));
    const QString shared = QString::fromUtf8(testsupport::zipPart(path, "xl/sharedStrings.xml"));
    EXPECT_TRUE(sheet.contains("r=\"A4\"")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("r=\"A5\""));
    EXPECT_FALSE(sheet.contains("<f>"));               // never a formula
    EXPECT_TRUE(shared.contains("=1+1"));
    EXPECT_EQ(shared.count("Format"), 1);               // one header row only
    EXPECT_TRUE(shared.contains(QString::fromUtf8("条码 42")));
}

TEST(OutputExports, UnreadableWorkbookStaysByteIdentical)
{
    Fixture f;
    QSignalSpy errors(&f.output, &OutputService::saveError);
    const QString path = f.dir.filePath("notes.xlsx");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 but not really a workbook, the user's own notes");
    }
    const QByteArray before = digest(path);
    EXPECT_FALSE(f.output.exportToExcel({"Format", "Content"}, {{"QR_CODE", "x"}}, path));
    EXPECT_EQ(digest(path), before);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), QString::fromUtf8("Excel 导出失败: %1").arg(path));
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

// The largest file this process may write, lowered as a full disk would
// stop it; the signal is ignored so that writes fail with an error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    sighandler_t m_handler;
};

} // namespace

TEST(OutputExports, FullDiskSavesReportAnErrorAndLeaveNoShortFile)
{
    Fixture f;
    QSignalSpy errors(&f.output, &OutputService::saveError);
    QSignalSpy saved(&f.output, &OutputService::imageSaved);
    const QImage capture = page(3);
    struct Case {
        const char* name;
        OutputFormat format;
    } cases[] = {{"bmp", FormatBmp}, {"png", FormatPng}, {"pdf", FormatPdf}, {"tif", FormatTif}, {"jpg", FormatJpg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir.filePath(QStringLiteral("capture.%1").arg(QLatin1String(c.name)));
        ASSERT_TRUE(f.output.saveImage(capture, path, c.format, 85));
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 100);
        QFile::remove(path);
        const int errorsBefore = static_cast<int>(errors.size());
        const int savedBefore = static_cast<int>(saved.size());
        bool ok = true;
        {
            FileSizeLimit cut(static_cast<rlim_t>(size - 1));
            ok = f.output.saveImage(capture, path, c.format, 85);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(errors.size(), errorsBefore + 1);
        EXPECT_EQ(saved.size(), savedBefore);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0)
            << QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
}
